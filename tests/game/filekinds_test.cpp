// SPDX-License-Identifier: GPL-2.0-or-later
// Whatever a user puts under the name of one of the game's files (an empty
// file, a named pipe, a device, a directory, a sparse file of gigabytes),
// the program starts, reads in bounded time, gives that file's defined
// outcome and ends normally. And the files the program keeps for itself are
// never written through a link someone put in their place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "game/experts.h"
#include "game/game.h"
#include "game/sound.h"
#include "tests/support/program.h"
#include "toolkit/screen/startup.h"

namespace {

using namespace game;
namespace fs = std::filesystem;
namespace keys = hosts::keys;
using test::ms;

enum class Kind { regular, empty, fifo, dev_zero, directory, sparse };

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::regular: return "regular";
    case Kind::empty: return "empty";
    case Kind::fifo: return "fifo";
    case Kind::dev_zero: return "devzero";
    case Kind::directory: return "directory";
    case Kind::sparse: return "sparse4GB";
    }
    return "";
}

// Puts a thing of that kind under name; a regular file gets valid content.
void make(Kind kind, const std::string& name, const std::string& valid) {
    switch (kind) {
    case Kind::regular: std::ofstream(name, std::ios::binary) << valid; break;
    case Kind::empty: std::ofstream(name, std::ios::binary).flush(); break;
    case Kind::fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
    case Kind::dev_zero: fs::create_symlink("/dev/zero", name); break;
    case Kind::directory: fs::create_directory(name); break;
    case Kind::sparse:  // as truncate -s 4G makes it
        std::ofstream(name, std::ios::binary).flush();
        fs::resize_file(name, uintmax_t{4} << 30);
        break;
    }
}

std::string saved_game_at_level(int level) {
    std::string text = std::to_string(level) + "\r\n1234\r\n2\r\n3\r\n";
    for (int k = 0; k < 200; ++k) text += "0\r\n";
    return text;
}

enum class Reader { experts, saved_game, samples };

const char* reader_name(Reader r) {
    switch (r) {
    case Reader::experts: return "ExpertsList";
    case Reader::saved_game: return "SavedGame";
    case Reader::samples: return "Samples";
    }
    return "";
}

class FileKinds : public test::Program, public testing::WithParamInterface<std::tuple<Reader, Kind>> {
protected:
    // Runs the program: at its first paused cycle F3, then F5 quits.
    // Answers the game as it stood after the F3.
    State run_with_f3() {
        State after;
        at_start([&] {
            host.key(keys::f3, 0);
            host.after(200 * ms, [&] { after = st; });
            host.key(keys::f5, 300 * ms);
        });
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(output, "Have a nice day !\n");
        return after;
    }
};

TEST_P(FileKinds, eachReaderGivesItsOutcomeAndTheProgramEndsNormally) {
    auto [reader, kind] = GetParam();
    bool valid = kind == Kind::regular;
    switch (reader) {
    case Reader::experts: {
        make(kind, "tumblox.hi1",
             "high " + entrytext(900, "one", " 1.1.95 ") + "\r\nhigh " + entrytext(800, "two", " 1.1.95 ") + "\r\n");
        run_with_f3();
        EXPECT_EQ(experts.nhigh, valid ? 2 : 0) << "the list starts empty";
        break;
    }
    case Reader::saved_game: {
        make(kind, "tumblox.sav", saved_game_at_level(7));
        State after = run_with_f3();
        EXPECT_EQ(after.level, valid ? 7 : 1) << "a file that cannot be loaded changes nothing";
        EXPECT_EQ(after.high, valid ? 1234 : 0);
        break;
    }
    case Reader::samples: {
        for (int n = 1; n <= 6; ++n) make(kind, "tumblox" + std::to_string(n), std::string(20, char(n)));
        std::array<uint16_t, 7> sizes{};
        at_start([&] {
            for (int n = 1; n <= 6; ++n) sizes[n] = sounds.sample[n].fsize;
        });
        run_with_f3();
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(sizes[n], valid ? 20 : 0) << "sample " << n << " counts as missing";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, FileKinds,
                         testing::Combine(testing::Values(Reader::experts, Reader::saved_game, Reader::samples),
                                          testing::Values(Kind::regular, Kind::empty, Kind::fifo, Kind::dev_zero,
                                                          Kind::directory, Kind::sparse)),
                         [](const auto& info) {
                             return std::string(reader_name(std::get<0>(info.param))) + "_" +
                                    kind_name(std::get<1>(info.param));
                         });

// ---- the files the program keeps for itself ----

// A file of the player's outside the game's folder, which a link in the
// folder points at.
class OwnFiles : public test::Program {
protected:
    void SetUp() override {
        test::Rig::SetUp();
        victim = scratch.string() + ".victim";
        std::ofstream(victim) << "the player's own file";
    }
    void TearDown() override {
        fs::remove(victim);
        test::Program::TearDown();
    }
    std::string victim;
};

TEST_F(OwnFiles, theErrorFileIsMadeAfreshWhateverStandsUnderItsName) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool removed;  // nothing is left under the name after the start
    };
    const Case cases[] = {
        {"an earlier one", [](const std::string&) { std::ofstream("nodara.err") << "Mouse error\r\n"; }, true},
        {"a named pipe", [](const std::string&) { ASSERT_EQ(::mkfifo("nodara.err", 0644), 0); }, true},
        {"a link to a file of the player's", [](const std::string& v) { fs::create_symlink(v, "nodara.err"); }, true},
        {"a dangling link", [](const std::string& v) { fs::create_symlink(v + ".new", "nodara.err"); }, true},
        {"a directory", [](const std::string&) { fs::create_directory("nodara.err"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("nodara.err");
        c.make(victim);
        start_toolkit();
        EXPECT_EQ(read_file(victim), "the player's own file");
        EXPECT_FALSE(exists(victim + ".new")) << "no file made outside the folder";
        EXPECT_EQ(fs::symlink_status("nodara.err").type(),
                  c.removed ? fs::file_type::regular : fs::file_type::directory);
        if (c.removed) {
            EXPECT_EQ(read_file("nodara.err"), "Graphic error\r\n");
        }
    }
    fs::remove_all("nodara.err");
}

TEST_F(OwnFiles, theTemporaryFilesOfTheListAndTheSavedGameFollowNoLink) {
    start_toolkit();
    fs::create_symlink(victim, "tumblox.sav.new");
    fs::create_symlink(victim, "tumblox.hi1.new");
    at_start([&] {
        host.key(keys::f4, 0);
        host.after(100 * ms, [] { writehigh(); });
        host.key(keys::f5, 200 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file(victim), "the player's own file");
    EXPECT_EQ(read_file("tumblox.sav").substr(0, 3), "1\r\n");
    EXPECT_TRUE(exists("tumblox.hi1"));
}

}  // namespace
