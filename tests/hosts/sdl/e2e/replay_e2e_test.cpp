// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded runs in the real window: every kept recording replays there to
// its kept line, and a run recorded in the window with keys at random
// replays to the line it ended with, headless and in the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "xsession.h"

namespace {

namespace fs = std::filesystem;
using e2e::Session;

std::string last_line(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

std::string kept_line(const fs::path& tbr) {
    std::ifstream f(fs::path(tbr).replace_extension(".line"));
    std::string line;
    std::getline(f, line);
    return line;
}

// The window's replay of file, four times as fast as it was played.
std::string replayed_in_window(const std::string& file) {
    Session s(TUMBLOX_PROGRAM, {"--replay", file, "--speed", "4"}, {}, [](const std::string&) {});
    EXPECT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm";
    EXPECT_EQ(s.wait_exit(60'000), 0) << s.errors();
    return last_line(s.output());
}

TEST(ReplayInTheWindow, everyKeptRecordingGivesItsLine) {
    int replayed = 0;
    for (const auto& e : fs::directory_iterator(TUMBLOX_REPLAYS)) {
        if (e.path().extension() != ".tbr") continue;
        EXPECT_EQ(replayed_in_window(e.path().string()), kept_line(e.path())) << e.path().filename();
        ++replayed;
    }
    EXPECT_GE(replayed, 6);
}

TEST(ReplayInTheWindow, aRunRecordedWithKeysAtRandomReplaysToItsLine) {
    std::string folder, line;
    {
        Session s(TUMBLOX_PROGRAM, {"--record", "run.tbr"}, {}, [](const std::string&) {});
        ASSERT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm";
        folder = s.folder();
        std::mt19937 random(20260305);
        const char* keys[] = {"Left", "Right", "Up", "Down", "space", "F1", "plus", "minus", "Return", "Next"};
        for (int i = 0; i < 40; ++i) s.key(keys[random() % std::size(keys)], static_cast<int>(50 + random() % 200));
        s.key("F5");
        ASSERT_EQ(s.wait_exit(30'000), 0) << s.errors();
        line = last_line(s.output());
        ASSERT_TRUE(line.starts_with("score ")) << s.output();
        fs::copy_file(folder + "/run.tbr", fs::temp_directory_path() / "tumblox-e2e-random.tbr",
                      fs::copy_options::overwrite_existing);
    }
    const std::string file = (fs::temp_directory_path() / "tumblox-e2e-random.tbr").string();
    const std::string headless = last_line(e2e::capture("'" TUMBLOX_REPLAY_TOOL "' '" + file + "' '" TUMBLOX_DATA "'"));
    EXPECT_EQ(headless, line);
    EXPECT_EQ(replayed_in_window(file), line);
    fs::remove(file);
}

}  // namespace
