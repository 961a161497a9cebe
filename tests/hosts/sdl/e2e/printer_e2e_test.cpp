// SPDX-License-Identifier: GPL-2.0-or-later
// A printer that stops taking data, in the real window: LPT1 is a named pipe
// whose reader holds it open and never reads (a jammed printer, a hung
// spooler). The printout waits for the port as long as the printer's
// time-out, 10 seconds, and then says "Printer not ready"; a signal or the
// close button ends the program at any moment meanwhile, and a reader that
// goes away is a port that is not ready, never the program's death.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "xsession.h"

namespace {

using e2e::Picture;
using e2e::Session;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The message box of the printer opens at (220, 210), 210 x 70 pixels.
bool message_box_shows(Session& s, const Picture& before) { return s.shot().differs(before, 225, 215, 420, 275); }

// The pipe under the port's name in the program's folder, and its reader.
class JammedPort {
public:
    explicit JammedPort(const Session& s) {
        const std::string port = s.folder() + "/LPT1";
        if (::mkfifo(port.c_str(), 0644) != 0) return;
        reader_ = ::open(port.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A printer's buffer is small: the printout fills it at once.
        if (reader_ >= 0) ::fcntl(reader_, F_SETPIPE_SZ, 4096);
    }
    ~JammedPort() { go_away(); }
    JammedPort(const JammedPort&) = delete;
    JammedPort& operator=(const JammedPort&) = delete;
    bool ready() const { return reader_ >= 0; }
    // The printout filled the printer's buffer, but for less than one of its
    // writes: from now on the port takes nothing.
    bool full() const { return queued() > 4096 - 512; }
    int queued() const {
        int n = 0;
        return reader_ >= 0 && ::ioctl(reader_, FIONREAD, &n) == 0 ? n : -1;
    }
    void go_away() {
        if (reader_ >= 0) ::close(reader_);
        reader_ = -1;
    }

private:
    int reader_ = -1;
};

TEST(EndToEndPrinter, aJammedPrinterIsNotReadyAfterTheTenSecondTimeOut) {
    Session s;
    ASSERT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";
    JammedPort port(s);
    ASSERT_TRUE(port.ready());
    const Picture before = s.shot();
    s.key("ctrl+p", 0);
    // The time-out runs from the write the port did not take; the printout
    // is rendered before (seconds, in a sanitizer build).
    const auto pressed = Clock::now();
    while (!port.full() && seconds_since(pressed) < 8) s.wait_ms(10);
    ASSERT_TRUE(port.full()) << "the printout reached the port";
    const auto t0 = Clock::now();
    s.wait_ms(8000);
    EXPECT_FALSE(message_box_shows(s, before)) << "the printer had its time-out to take the data";
    // A screenshot is taken as its look starts; reading it takes a while more.
    double shown_after = 0;
    for (double at = 0; at < 16; at = seconds_since(t0))
        if (message_box_shows(s, before)) {
            shown_after = at;
            break;
        }
    std::printf("\"Printer not ready\" after %.1f s of a port that takes nothing\n", shown_after);
    std::fflush(stdout);
    RecordProperty("printer_not_ready_after_s", std::to_string(shown_after));
    // The port may have filled up before the key press was even back.
    EXPECT_GE(shown_after, 9.8);
    EXPECT_LT(shown_after, 12.5);
    s.key("Return", 400);
    EXPECT_FALSE(message_box_shows(s, before)) << "Enter closes the box and the game goes on";
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(2000), 128 + SIGTERM);
}

TEST(EndToEndPrinter, sigtermWhileThePortIsWaitedForEndsTheProgram) {
    Session s;
    ASSERT_TRUE(s.started());
    JammedPort port(s);
    ASSERT_TRUE(port.ready());
    s.key("ctrl+p", 1500);
    const auto t0 = Clock::now();
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(2000), 128 + SIGTERM);
    EXPECT_LT(seconds_since(t0), 1.0);
}

TEST(EndToEndPrinter, theCloseButtonWhileThePortIsWaitedForEndsTheProgram) {
    Session s;
    ASSERT_TRUE(s.started());
    JammedPort port(s);
    ASSERT_TRUE(port.ready());
    s.key("ctrl+p", 1500);
    s.close_window();
    // The closing animation takes a second and a half.
    EXPECT_EQ(s.wait_exit(5000), 0);
    EXPECT_NE(s.output().find("Have a nice day !"), std::string::npos);
}

TEST(EndToEndPrinter, aReaderThatGoesAwayIsAPortThatIsNotReady) {
    Session s;
    ASSERT_TRUE(s.started());
    JammedPort port(s);
    ASSERT_TRUE(port.ready());
    const Picture before = s.shot();
    s.key("ctrl+p", 1500);
    port.go_away();
    s.wait_ms(1000);
    EXPECT_TRUE(message_box_shows(s, before)) << "\"Printer not ready\" at once";
    s.key("Return", 400);
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(2000), 128 + SIGTERM) << "-1: the program died of SIGPIPE or still runs";
}

}  // namespace
