// SPDX-License-Identifier: GPL-2.0-or-later
// A person plays with a gamepad: the real program in a real X window, a
// virtual controller plugged in while it runs, what it shows read back from
// screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xsession.h"

namespace {

using e2e::Picture;
using e2e::Session;

// The grid: 10 x 20 cells of 20 pixels from (180, 50); empty cells are light grey.
constexpr int grid_x1 = 180, grid_y1 = 50, grid_x2 = 379, grid_y2 = 449, empty = 7;

// The leftmost pixel of anything in the well, or -1.
int leftmost(const Picture& p) {
    for (int x = grid_x1; x <= grid_x2; ++x)
        for (int y = grid_y1; y <= grid_y2; ++y)
            if (p.at(x, y) != empty) return x;
    return -1;
}

// The virtual controller inside the program, driven through its FIFO.
class Pad {
public:
    explicit Pad(const std::string& fifo) : out_(fifo) {}
    void send(const std::string& command) { out_ << command << '\n' << std::flush; }
    // A short press, as a thumb gives it: well below the keyboard's repeat delay.
    void tap(Session& s, const std::string& button, int pause_ms = 400) {
        send("press " + button);
        s.wait_ms(60);
        send("release " + button);
        s.wait_ms(pause_ms);
    }

private:
    std::ofstream out_;
};

int lines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    int n = 0;
    for (size_t at = s.str().find("\r\n"); at != std::string::npos; at = s.str().find("\r\n", at + 1)) ++n;
    return n;
}

TEST(EndToEndGamepad, aPersonPlaysWithAGamepadPluggedInWhileTheGameRuns) {
    Session s(TUMBLOX_PAD_PROGRAM);
    ASSERT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";
    Pad pad(s.folder() + "/pad.fifo");
    pad.send("plug");
    s.wait_ms(800);
    s.click(639, 479);  // the pointer out of the well

    Picture start = s.shot();
    ASSERT_EQ(start.at(183, 36), 4) << "the game starts paused";
    const int x = leftmost(start);
    ASSERT_GT(x, grid_x1) << "the first piece stands at the top, away from the left wall";

    pad.tap(s, "left");
    Picture moved = s.shot();
    EXPECT_EQ(leftmost(moved), x - 20) << "D-pad Left moved the piece one column";
    EXPECT_EQ(moved.at(183, 36), 3) << "a move resumes the game";

    pad.tap(s, "start");
    EXPECT_EQ(s.shot().at(183, 36), 4) << "Start pauses";
    pad.tap(s, "start");
    EXPECT_EQ(s.shot().at(183, 36), 3) << "Start resumes";

    // The stick: nothing inside its dead zone; held past it, the piece
    // goes on moving like a held key, to the wall.
    const int before = leftmost(s.shot());
    pad.send("stick -10000");
    s.wait_ms(500);
    EXPECT_EQ(leftmost(s.shot()), before) << "inside the dead zone";
    pad.send("stick -32000");
    s.wait_ms(800);
    pad.send("stick 0");
    s.wait_ms(200);
    EXPECT_EQ(leftmost(s.shot()), grid_x1) << "the held stick repeated the move to the left wall";
    pad.tap(s, "start");

    pad.tap(s, "back");
    EXPECT_EQ(s.shot().at(20, 8), 0) << "Back opened the menu bar on File";
    pad.tap(s, "a");
    EXPECT_EQ(s.shot().at(110, 35), 0) << "A opened the File menu";
    pad.tap(s, "down");
    pad.tap(s, "down");
    pad.tap(s, "a", 800);
    EXPECT_EQ(lines(s.folder() + "/tumblox.sav"), 204) << "A chose Save Game";

    s.key("ctrl+q", 200);
    EXPECT_EQ(s.wait_exit(10'000), 0);
}

}  // namespace
