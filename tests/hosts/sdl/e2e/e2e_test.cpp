// SPDX-License-Identifier: GPL-2.0-or-later
// Tumblox as a person uses it: the real program in a real X window, keys and
// clicks from xdotool, what it shows read back from screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "xsession.h"

namespace {

using e2e::Picture;
using e2e::Session;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reads a picture file with netpbm into colour numbers.
Picture decode(const std::string& pcx, const std::string& folder) {
    Picture pic;
    std::string ppm = folder + "/photo.ppm";
    e2e::sh("pcxtoppm '" + pcx + "' > '" + ppm + "' 2>/dev/null");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!e2e::read_ppm(ppm, w, h, rgb) || w != 640 || h != 480) return pic;
    auto colours = e2e::program_colours();
    for (int i = 0; i < 640 * 480; ++i) {
        int best = 0, best_d = 1 << 30;
        for (int c = 0; c < 16; ++c) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d += (rgb[i * 3 + k] - colours[c][k]) * (rgb[i * 3 + k] - colours[c][k]);
            if (d < best_d) best_d = d, best = c;
        }
        pic.c[i] = static_cast<uint8_t>(best);
    }
    return pic;
}

// The grid: 10 x 20 cells of 20 pixels from (180, 50).
constexpr int grid_x1 = 180, grid_y1 = 50, grid_x2 = 379, grid_y2 = 449;

TEST(EndToEnd, aPersonPlaysTumblox) {
    Session s;
    ASSERT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";

    // The window is the picture times a whole factor.
    ASSERT_GT(s.width(), 0);
    EXPECT_EQ(s.width() % 640, 0);
    EXPECT_EQ(s.height() % 480, 0);
    EXPECT_EQ(s.width() / 640, s.height() / 480);

    // The start screen: desktop, the five panels, the paused caption, bar, help panel.
    s.click(639, 479);  // the pointer out of the way
    Picture start = s.shot();
    EXPECT_EQ(start.at(5, 300), 8) << "desktop";
    EXPECT_EQ(start.at(300, 0), 15) << "the bar's light top edge";
    EXPECT_EQ(start.at(300, 8), 7) << "the menu bar";
    EXPECT_GT(start.count(520, 4, 615, 11, 4), 0) << "Tumblox v1.0 in red";
    EXPECT_EQ(start.at(183, 36), 4) << "the paused Playground caption bar is red";
    EXPECT_GT(start.count(187, 37, 371, 44, 15), 0) << "its white title";
    for (auto [x, y, what] : std::initializer_list<std::tuple<int, int, const char*>>{{140, 345, "Score"},
                                                                                      {140, 430, "Level"},
                                                                                      {20, 60, "Preview"},
                                                                                      {612, 447, "Experts"},
                                                                                      {150, 285, "help panel"},
                                                                                      {200, 300, "an empty cell"}}) {
        EXPECT_EQ(start.at(x, y), 7) << what;
    }
    EXPECT_EQ(start.at(20, 36), 8) << "dark grey panel caption bars";
    EXPECT_GT(start.count(grid_x1, grid_y1, grid_x2, 129, 7), 0);
    EXPECT_LT(start.count(grid_x1, grid_y1, grid_x2, 129, 7), 80 * 200) << "the first piece stands at the top";

    // Space starts play and the piece falls.
    s.key("space", 1200);
    Picture running = s.shot();
    EXPECT_EQ(running.at(183, 36), 3) << "the running caption is cyan";
    EXPECT_EQ(running.at(150, 285), 8) << "the help panel is gone";
    EXPECT_TRUE(running.differs(start, grid_x1, grid_y1, grid_x2, grid_y2)) << "the piece fell";

    // The first piece is the only one in the well; the square (green) looks
    // the same turned.
    bool square = running.count(grid_x1, grid_y1, grid_x2, grid_y2, 2) > 0;
    for (std::string k : {"Left", "Right", "Up", "Down"}) {
        Picture before = s.shot();
        s.key(k, 120);
        if (k == "Up" && square) continue;
        EXPECT_TRUE(s.shot().differs(before, grid_x1, grid_y1, grid_x2, grid_y2)) << k;
    }

    // Esc highlights the bar entry; a click on "File" opens its menu; Esc twice back.
    s.wait_ms(1500);   // the dropped piece settles and the next one starts at the top
    s.key("F1", 300);  // pause, so that nothing moves while we look
    s.key("Escape", 300);
    EXPECT_EQ(s.shot().at(20, 8), 0) << "File highlighted";
    s.click(30, 8);
    Picture menu = s.shot();
    EXPECT_EQ(menu.at(110, 35), 0) << "the File menu's highlighted first row";
    s.key("Escape", 300);
    s.key("Escape", 300);
    Picture back = s.shot();
    EXPECT_EQ(back.at(20, 8), 7) << "the bar is left";
    EXPECT_EQ(back.at(110, 35), 8) << "the menu is closed";

    // F4 saves the game.
    s.key("F4", 400);
    std::string sav = slurp(s.folder() + "/tumblox.sav");
    EXPECT_EQ(occurrences(sav, "\r\n"), 204u);

    // Alt+C, then O: the photo equals the window.
    s.click(639, 479);
    Picture screen = s.shot();
    s.key("alt+c", 500);
    s.key("o", 1200);
    std::string pcx = s.folder() + "/noname.pcx";
    ASSERT_TRUE(std::filesystem::exists(pcx));
    Picture photo = decode(pcx, s.folder());
    int different = 0, first_x = -1, first_y = -1;
    for (int i = 0; i < 640 * 480 - 1; ++i)
        if (photo.c[i] != screen.c[i] && different++ == 0) first_x = i % 640, first_y = i / 640;
    EXPECT_EQ(different, 0) << "photo and screenshot differ, first at " << first_x << ", " << first_y;

    // Ctrl+P prints to the LPT1 spool file as PCL, 960 rows.
    s.key("ctrl+p", 2500);
    std::string lpt = slurp(s.folder() + "/LPT1");
    EXPECT_EQ(occurrences(lpt, "\x1b*b80W"), 960u);

    // From the bar, F1 opens the help viewer; Esc closes it.
    s.key("Escape", 300);
    s.key("F1", 1200);
    Picture help = s.shot();
    EXPECT_EQ(help.at(75, 135), 3) << "the HELP window's cyan title bar";
    s.key("Escape", 600);
    EXPECT_NE(s.shot().at(75, 135), 3);
    s.key("Escape", 300);

    // Hard drops until the game is over.
    s.key("space", 300);
    Picture over;
    for (int i = 0; i < 60; ++i) {
        s.key("Down", 450);
        over = s.shot();
        if (over.at(170, 185) == 3) break;  // the Game Over window's cyan title bar
    }
    ASSERT_EQ(over.at(170, 185), 3) << "no Game Over window";
    s.wait_ms(2500);    // the game-over sound plays, then the dialog throws away what was typed meanwhile
    s.click(200, 224);  // into the quote field, whose first key replaces the offered quote
    s.type("Seen through xdotool");
    s.key("Return", 800);
    std::string hi = slurp(s.folder() + "/tumblox.hi1");
    EXPECT_NE(hi.find("high "), std::string::npos);
    EXPECT_NE(hi.find("Seen through xdotool"), std::string::npos) << hi;

    // Ctrl+Q ends the program.
    s.key("ctrl+q", 200);
    EXPECT_EQ(s.wait_exit(10'000), 0);
    EXPECT_NE(s.output().find("Have a nice day !"), std::string::npos) << s.output();
    EXPECT_FALSE(std::filesystem::exists(s.folder() + "/nodara.err"));
    EXPECT_FALSE(std::filesystem::exists(s.folder() + "/tumblox.edt"));
    // The sounds opened the sound device, or found none: either way what the
    // libraries below SDL print about a missing one stays off the terminal.
    EXPECT_EQ(s.errors().find("ALSA lib"), std::string::npos) << s.errors();
    EXPECT_EQ(s.errors().find("XDG_RUNTIME_DIR"), std::string::npos) << s.errors();
}

}  // namespace
