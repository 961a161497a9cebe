// SPDX-License-Identifier: GPL-2.0-or-later
// What the program's readers get for each kind of thing a user can put in the
// game's folder under a file's name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/ports.h"
#include "pc/recordfile.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;

class Files : public test::Rig {};

TEST_F(Files, onlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* kind;
        std::function<void()> make;
        bool opens;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"regular", [] { std::ofstream("f", std::ios::binary) << "12\r\n34"; }, true, "12\r\n34"},
        {"empty", [] { std::ofstream("f", std::ios::binary); }, true, ""},
        {"at the limit", [] { std::ofstream("f", std::ios::binary) << std::string(16, 'x'); }, true,
         std::string(16, 'x')},
        {"over the limit", [] { std::ofstream("f", std::ios::binary) << std::string(17, 'x'); }, true, std::nullopt},
        {"missing", [] {}, false, std::nullopt},
        {"named pipe", [] { ASSERT_EQ(::mkfifo("f", 0644), 0); }, false, std::nullopt},
        {"device", [] { fs::create_symlink("/dev/zero", "f"); }, false, std::nullopt},
        {"directory", [] { fs::create_directory("f"); }, false, std::nullopt},
        {"sparse 4 GB",
         [] {
             std::ofstream("f");
             fs::resize_file("f", uintmax_t{4} << 30);
         },
         true, std::nullopt},
        {"dangling link", [] { fs::create_symlink("nowhere", "f"); }, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all("f");
        c.make();
        EXPECT_EQ(pc::read_small_file("f", 16), c.want);
        EXPECT_EQ(pc::InputFile("f").is_open(), c.opens);
        EXPECT_EQ(pc::RecordFile(1).open("f"), c.opens);
    }
    fs::remove_all("f");
}

// The editor's working file is the file under its name, never one a link
// leads to; a record that stands there only in part reads as a failure.
TEST_F(Files, aRecordFileIsTheFileItselfAndMovesWholeRecords) {
    std::ofstream("f", std::ios::binary) << "abcdefg";
    fs::create_symlink("f", "link");
    EXPECT_FALSE(pc::RecordFile(3).open("link"));
    pc::RecordFile file(3);
    ASSERT_TRUE(file.open("f"));
    EXPECT_EQ(file.size(), 7);
    std::string two(6, '\0');
    EXPECT_TRUE(file.read(0, two.data(), 2));
    EXPECT_EQ(two, "abcdef");
    EXPECT_FALSE(file.read(2, two.data(), 1));
    EXPECT_TRUE(file.resize(1));
    EXPECT_TRUE(file.write(1, "xyz", 1));
    EXPECT_TRUE(file.sync());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(pc::read_small_file("f", 100), "abcxyz");
}

TEST_F(Files, aFileThatCannotBeReadDoesNotOpen) {
    std::ofstream("f") << "secret";
    ::chmod("f", 0);
    test::ReadOnlyFolder ro;
    EXPECT_FALSE(pc::InputFile("f").is_open());
    EXPECT_EQ(pc::read_small_file("f", 100), std::nullopt);
}

// The descriptors opened since `before` that a started program would inherit.
std::vector<int> inherited_since(const std::set<int>& before) {
    std::vector<int> kept;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(e.path().filename().string());
        int flags = ::fcntl(fd, F_GETFD);
        if (!before.contains(fd) && flags >= 0 && !(flags & FD_CLOEXEC)) kept.push_back(fd);
    }
    return kept;
}

std::set<int> open_fds() {
    std::set<int> fds;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(e.path().filename().string()));
    return fds;
}

// Every file the program holds is closed on exec: nothing it starts, and
// nothing a library starts for it, inherits a list, a save or a port.
TEST_F(Files, everyFileTheProgramHoldsIsClosedOnExec) {
    std::ofstream("f", std::ios::binary) << "text";
    const std::set<int> before = open_fds();
    pc::InputFile in("f");
    pc::ReplacingFile out("g");
    pc::PortFile port;
    pc::RecordFile records(1);
    ASSERT_TRUE(records.open("f"));
    ASSERT_TRUE(in.is_open());
    ASSERT_NE(out.stream(), nullptr);
    ASSERT_TRUE(port.open("LPT1"));
    EXPECT_EQ(open_fds().size(), before.size() + 4);
    EXPECT_TRUE(inherited_since(before).empty());
}

// Another copy of the program may be writing the same file on a slow disk
// when this one's write sweeps the temporary files a killed write left: the
// live writer's temporary file stays and its write completes, the stale one
// goes. Both kinds of temporary name: a new file's, and a backup's second name.
TEST_F(Files, theSweepOfStaleTemporaryFilesLeavesALiveWritersOwn) {
    struct Case {
        const char* what;
        std::string target;
        std::function<bool(const std::function<void()>&)> write;  // runs `meanwhile` in the middle
    };
    const Case cases[] = {
        {"replacing write", "tumblox.sav",
         [](const std::function<void()>& meanwhile) {
             pc::ReplacingFile out("tumblox.sav");
             std::fputs("2\r\n", out.stream());
             meanwhile();
             return out.commit();
         }},
        {"backup link", "tumblox.hlb",
         [](const std::function<void()>& meanwhile) {
             auto temp = pc::link_beside("tumblox.hlp", "tumblox.hlb");
             meanwhile();
             return temp && pc::rename_over(*temp, "tumblox.hlb");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("tumblox.hlp", std::ios::binary) << "HELP\r\n";
        const std::string prefix = "." + c.target + ".";
        bool written = c.write([&] {
            std::ofstream(prefix + "Killed", std::ios::binary) << "half";
            // The other copy's write of the same file, whose start sweeps.
            pc::ReplacingFile other(c.target);
            ASSERT_NE(other.stream(), nullptr);
            EXPECT_FALSE(exists(prefix + "Killed")) << "a killed write's file goes";
            EXPECT_EQ(test::temp_files(prefix).size(), 2u) << "the live writers' own stay";
        });
        EXPECT_TRUE(written);
        EXPECT_TRUE(test::temp_files(prefix).empty());
    }
}

}  // namespace
