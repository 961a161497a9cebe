// SPDX-License-Identifier: GPL-2.0-or-later
// The help editor printing to a printer that takes its data slowly: the
// frames shown meanwhile carry the progress strip, and it moves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/program.h"
#include "toolkit/screen/windows.h"

namespace {

namespace keys = hosts::keys;
using test::ms;

// The strip lies along the bottom of the screen; its squares are blue (1).
constexpr int strip_y = 458;
constexpr int squares_x1 = 242, squares_x2 = 474;
constexpr int square_pixels = 8 * 8;

// LPT1 as a named pipe whose reader takes a little at a time, as a slow
// printer does: a printout of many times the pipe's room takes a few
// seconds of real time, and the writer waits for room again and again
// (a pipe tells of room only once a whole PIPE_BUF of it is free).
class SlowPrinter : public test::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        std::string text = "HELP\r\n";
        for (int i = 1; i <= 1200; ++i)
            text += "Line " + std::to_string(i) + " of the help text, long enough to fill.\r\n";
        std::ofstream("tumblox.hlp", std::ios::binary) << text;
        ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
        reader_ = ::open("LPT1", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader_, 0);
        ASSERT_GT(::fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
        taker_ = std::thread([this] {
            char buf[512];
            while (!stop_) {
                ssize_t n = ::read(reader_, buf, sizeof buf);
                if (n > 0) taken_ += n;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void TearDown() override {
        stop_ = true;
        if (taker_.joinable()) taker_.join();
        if (reader_ >= 0) ::close(reader_);
        Program::TearDown();
    }

    static bool strip_open() {
        const auto& w = toolkit::wins.win[toolkit::wins.nwin];
        return toolkit::wins.nwin > 0 && w.y == strip_y && w.x == 0;
    }

    std::atomic<bool> stop_ = false;
    std::atomic<long> taken_ = 0;
    int reader_ = -1;
    std::thread taker_;
};

TEST_F(SlowPrinter, theProgressStripShowsAndMovesWhileThePrintoutRuns) {
    std::vector<int> squares;  // in each frame shown while the strip is open
    host.presented = [&] {
        if (strip_open())
            squares.push_back(count(squares_x1, strip_y + 7, squares_x2, strip_y + 14, 1) / square_pixels);
    };
    at_start([&] {
        // The help from the Help menu, then its "print" button.
        host.key(keys::esc, 0);
        host.key(keys::ch('h'), 100 * ms);
        host.key(keys::enter, 200 * ms);
        host.click(65 + 271 + 30, 125 + 10 * 17 + 28 + 10, 0, 800 * ms);
        when([&] { return !squares.empty() && !strip_open(); },
             [&] {
                 host.after(500 * ms, [&] {
                     host.key(keys::esc, 0);  // out of the editor, the menu, the bar
                     host.key(keys::esc, 100 * ms);
                     host.key(keys::esc, 200 * ms);
                     host.key(keys::f5, 400 * ms);
                 });
             });
    });
    pc::machine().args = {"-"};
    EXPECT_EQ(run(), 0);
    EXPECT_GT(taken_.load(), 1200 * 40) << "the whole text went to the printer";
    ASSERT_GE(squares.size(), 5u) << "frames were shown while the printout ran";
    for (size_t i = 1; i < squares.size(); ++i) EXPECT_GE(squares[i], squares[i - 1]) << "frame " << i;
    EXPECT_LT(squares.front(), 5) << "the strip starts near empty";
    EXPECT_GT(squares.back(), 20) << "and fills as the printout runs";
}

}  // namespace
