// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/rig.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "game/state.h"
#include "pc/machine.h"
#include "toolkit/screen/startup.h"
#include "toolkit/state.h"

namespace test {

namespace {
// Gives a test a fresh machine and a folder of its own, and lets it make writes fail. SetUp resets
// the machine and the program's state, then moves into a new scratch folder; TearDown moves back
// out and deletes the folder unless the test failed. The two guards change settings of the whole
// process and put them back when destroyed, so they must end within the test that made them.
constexpr uid_t nobody = 65534;
}

// mode_ is read from folder_, not from the moved-from argument, so folder_ must stay declared
// first. A relative folder such as "." is looked up again in the destructor, so the current
// directory must not change in between.
ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), mode_(std::filesystem::status(folder_).permissions()) {
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                              std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
    // The group is changed before the user, since without the superuser's rights the process could
    // no longer change it.
    if (::geteuid() == 0) {
        // The saved user stays the superuser, so the destructor can return.
        dropped_ = ::setegid(nobody) == 0 && ::seteuid(nobody) == 0;
        EXPECT_TRUE(dropped_) << "cannot act as an unprivileged user";
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // The reverse order: the user returns first, as resetting the group needs the superuser, and
    // so does changing the mode of a folder that "nobody" does not own.
    if (dropped_) {
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
    }
    std::filesystem::permissions(folder_, mode_);
}

FileSizeLimit::FileSizeLimit(unsigned long limit) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    previous_ = old.rlim_cur;
    rlimit now = old;
    // Only the soft limit is lowered; the hard one stays, so the destructor may raise the soft one
    // again without privileges.
    now.rlim_cur = limit;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &now), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    now.rlim_cur = previous_;
    ::setrlimit(RLIMIT_FSIZE, &now);
}

std::string case_name(std::string_view words) {
    std::string s(words);
    // The cast matters because isalnum is undefined for negative char values.
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

std::string key_name(uint16_t key) {
    using namespace hosts::keys;
    static const std::map<uint16_t, const char*> named = {
        {enter, "enter"},
        {esc, "esc"},
        {space, "space"},
        {backspace, "backspace"},
        {tab, "tab"},
        {up, "up"},
        {down, "down"},
        {left, "left"},
        {right, "right"},
        {home, "home"},
        {end, "end"},
        {pgup, "pgup"},
        {pgdn, "pgdn"},
        {del, "del"},
        {ins, "ins"},
        {ctrl_pgup, "ctrl_pgup"},
        {ctrl_pgdn, "ctrl_pgdn"},
        {0x7500, "ctrl_end"},
        {0x7700, "ctrl_home"},
        {f1, "f1"},
        {f9, "f9"},
    };
    // Named keys go first because some share their low byte with a control letter: Enter's 13
    // would otherwise read as ctrl_m.
    if (auto it = named.find(key); it != named.end()) return it->second;
    const unsigned char c = key & 0xFF;
    if (std::isalnum(c)) return std::string(1, static_cast<char>(c));
    // Control letters count from 1, so ctrl_k's word 0x250B has the low byte 11 and gives 'a' + 10
    // = 'k'.
    if (c >= 1 && c <= 26) return std::string("ctrl_") + static_cast<char>('a' + c - 1);
    // Any other word is spelled in hex, so distinct words keep distinct names: 0x3C00 becomes
    // key3c00.
    std::ostringstream hex;
    hex << "key" << std::hex << key;
    return hex.str();
}

std::string key_names(const std::vector<uint16_t>& keys) {
    std::string s;
    for (uint16_t k : keys) s += (s.empty() ? "" : "_") + key_name(k);
    return s;
}

// The directory is listed in no particular order, so callers must not rely on which name comes
// first.
std::vector<std::string> temp_files(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path().filename().string());
    return found;
}

void Rig::SetUp() {
    switch_on();
    previous = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A table's case names hold a "/" (Suite/Case), which would nest folders
    // that the clean-up below never reaches.
    std::string name =
        "tumblox-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '.');
    scratch = std::filesystem::temp_directory_path() / name;
    // The process id keeps test programs running side by side apart; a folder left by an earlier
    // failure under the same id is cleared here.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
}

void Rig::switch_on() {
    host.power_on();
    // Every part of the program as it starts.
    toolkit::reset();
    game::reset();
}

void Rig::TearDown() {
    if (HasFailure()) dump("failed");
    // The process leaves the scratch folder before it is removed; after a failure the folder
    // stays, with the screenshot in it.
    std::filesystem::current_path(previous);
    if (!HasFailure()) std::filesystem::remove_all(scratch);
}

void Rig::start_toolkit() { toolkit::startup(); }

int Rig::pixel(int x, int y) { return pc::machine().gfx.screen[y * pc::screen_width + x]; }

// Both corners belong to the rectangle, so 10..89 is 80 pixels wide.
int Rig::count(int x1, int y1, int x2, int y2, int c) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += pixel(x, y) == c;
    return n;
}

void Rig::dump(const std::string& suffix) const {
    hosts::HeadlessHost::write_png((scratch / ("screen-" + suffix + ".png")).string());
}

// A missing file reads as an empty string, just like an empty one; use exists to tell them apart.
std::string Rig::read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace test
