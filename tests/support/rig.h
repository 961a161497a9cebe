// SPDX-License-Identifier: GPL-2.0-or-later
// The test rig: a headless machine fresh from power-on, the toolkit's and the
// game's state fresh from their initial values, and a scratch directory as the
// current one.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace test {

// While it lives, the folder cannot be written: it is made read-only and,
// when the tests run as the superuser (who writes into read-only folders),
// the process acts as the unprivileged user "nobody", so the program meets
// the same refusal from the system as an ordinary player does.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder = ".");
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder();

private:
    std::filesystem::path folder_;
    std::filesystem::perms mode_;
    bool dropped_ = false;
};

// While it lives, no file can grow past limit bytes (RLIMIT_FSIZE): writes
// fail part way with EFBIG, as on a full disk, also for the superuser.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long limit);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    unsigned long previous_ = 0;
};

// The two ways the world refuses a write of a whole file: a folder that
// cannot be written, and a file that cannot grow past 100 bytes (as on a
// full disk, the write failing part way).
enum class WriteFault { read_only_folder, file_size_limit };
inline constexpr WriteFault write_faults[] = {WriteFault::read_only_folder, WriteFault::file_size_limit};
inline constexpr auto by_fault = [](const auto& info) {
    return info.param == WriteFault::read_only_folder ? "readOnlyFolder" : "fileSizeLimit";
};

// Runs write while fault holds and gives its result.
template <class Write>
auto under(WriteFault fault, Write write) {
    if (fault == WriteFault::read_only_folder) {
        ReadOnlyFolder ro;
        return write();
    }
    FileSizeLimit full(100);
    return write();
}

// A case name as gtest and ctest take it: letters and digits, '_' for
// everything else ("ctrl+y on the last line" lists as ctrl_y_on_the_last_line).
std::string case_name(std::string_view words);

// The name of a key's BIOS word in a case name: "pgdn", "ctrl_k", "l";
// several keys joined by '_'.
std::string key_name(uint16_t key);
std::string key_names(const std::vector<uint16_t>& keys);

// The name generator of a table whose cases carry their words in `what`.
inline constexpr auto by_what = [](const auto& info) { return case_name(info.param.what); };

// The hidden temporary files in the current folder whose names start with
// prefix (".tumblox.hi1." and the like).
std::vector<std::string> temp_files(const std::string& prefix);

class Rig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The machine switched on afresh in the same folder: every subsystem as
    // a new run of the program finds it (SetUp starts with this too).
    void switch_on();
    // The toolkit's start-up, as the program runs it before its main body.
    void start_toolkit();

    // Colour number of a screen pixel.
    static int pixel(int x, int y);
    // Counts pixels of colour c in the screen rectangle x1..x2, y1..y2.
    static int count(int x1, int y1, int x2, int y2, int c);
    // Writes the screen to a PNG beside the test binary's scratch directory,
    // named after the current test, to look at when a test fails.
    void dump(const std::string& suffix = "") const;

    static std::string read_file(const std::string& name);
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    hosts::HeadlessHost host;
    std::filesystem::path scratch;

private:
    std::filesystem::path previous;
};

}  // namespace test
