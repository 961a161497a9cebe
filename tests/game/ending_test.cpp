// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program as a person leaves it and comes back to it: the
// pointer after the menu bar and the dialogs, the window's close button and
// the signals from any loop, and the caller's window after the blanker ran
// inside a hot key's dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/fallix.h"
#include "game/game.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "pc/signals.h"
#include "tests/support/program.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/export/exports.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

namespace keys = hosts::keys;
using test::ms;
using test::second;

int pointer() { return pc::machine().mouse.counter; }

class Ending : public test::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        std::ofstream("tumblox.hlp", std::ios::binary) << "HELP\r\nThe keys of the game.\r\n";
        pc::install_signal_handlers();
    }

    // From play mode into the help viewer's editor: the bar, its Help menu, "Help".
    void open_help_editor(int64_t at) {
        host.key(keys::esc, at);
        host.key(keys::ch('h'), at + 100 * ms);
        host.key(keys::enter, at + 200 * ms);
    }
    static bool editing() { return toolkit::wins.nwin == 7; }
};

TEST_F(Ending, thePointerShowsOnTheBarInAMenuAndInOptionsHoweverOftenTheBarWasUsed) {
    int before = 99, on_bar = 99, in_menu = 99, in_options = 99, after = 99;
    at_start([&] {
        before = pointer();
        int64_t t = 0;
        for (int visit = 0; visit < 10; ++visit, t += 100 * ms) {
            host.key(keys::esc, t);
            host.key(keys::esc, t + 50 * ms);
        }
        host.key(keys::esc, t += 100 * ms);
        host.after(t += 100 * ms, [&] { on_bar = pointer(); });
        host.key(keys::enter, t += 100 * ms);
        host.after(t += 100 * ms, [&] { in_menu = pointer(); });
        host.key(keys::ch('o'), t += 100 * ms);
        host.after(t += 300 * ms, [&] { in_options = pointer(); });
        for (int k = 0; k < 3; ++k) host.key(keys::esc, t += 100 * ms);  // Options, the menu, the bar
        host.after(t += 300 * ms, [&] { after = pointer(); });
        host.key(keys::f5, t += 100 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(on_bar, 0) << "shown on the bar after ten visits";
    EXPECT_EQ(in_menu, 0);
    EXPECT_EQ(in_options, 0);
    EXPECT_EQ(after, before) << "every hide was matched by a show";
}

// The window's close button (signal 0) or a signal while the blanker runs.
class EndingInTheBlanker : public Ending, public testing::WithParamInterface<int> {};

TEST_P(EndingInTheBlanker, endsAtOnce) {
    const int sig = GetParam();
    pc::machine().args = {"-"};  // no closing animation to wait for
    int64_t asked = 0;
    at_start([&] {
        host.key(keys::ctrl_s);
        host.after(500 * ms, [&] {
            asked = host.time_us();
            if (sig) std::raise(sig);
            else pc::request_close();
        });
    });
    EXPECT_EQ(run(), sig ? 128 + sig : 0);
    EXPECT_GT(asked, 0);
    EXPECT_LT(host.time_us() - asked, 100 * ms);
}

INSTANTIATE_TEST_SUITE_P(CloseOrSignal, EndingInTheBlanker, testing::Values(0, SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param ? std::string("SIG") + sigabbrev_np(info.param) : "windowClosed";
                         });

TEST_F(Ending, closingTheEditorWithUnsavedEditsAsksAbandonEditsFirst) {
    bool asked = false, still_editing = false, asked_again = false;
    at_start([&] {
        open_help_editor(0);
        host.key(keys::ch('x'), 800 * ms);
        host.after(1000 * ms, [] { pc::request_close(); });
        host.after(1200 * ms, [&] { asked = toolkit::wins.nwin == 8; });
        host.key(keys::esc, 1300 * ms);  // Cancel: go on editing
        host.after(1500 * ms, [&] { still_editing = editing(); });
        host.after(1600 * ms, [] { pc::request_close(); });
        host.after(1800 * ms, [&] { asked_again = toolkit::wins.nwin == 8; });
        host.key(keys::enter, 1900 * ms);  // Ok: abandon them
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(still_editing);
    EXPECT_TRUE(asked_again);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_FALSE(exists("tumblox.edt"));
}

// With and without unsaved edits.
class SignalInTheEditor : public Ending, public testing::WithParamInterface<bool> {};

TEST_P(SignalInTheEditor, keepsTheWorkingFileOnlyWithUnsavedEdits) {
    const bool edited = GetParam();
    bool open = false;
    at_start([&] {
        open_help_editor(0);
        if (edited) host.key(keys::ch('x'), 800 * ms);
        host.after(1000 * ms, [&] {
            open = editing();
            std::raise(SIGHUP);
        });
    });
    EXPECT_EQ(run(), 128 + SIGHUP);
    EXPECT_TRUE(open);
    EXPECT_EQ(exists("tumblox.edt"), edited);
    if (edited) {
        const std::string records = read_file("tumblox.edt");
        EXPECT_EQ(records.size(), 2u * 81) << "whole records, as many as lines";
        EXPECT_NE(records.substr(0, 81).find('x'), std::string::npos) << "the edit is in it";
    }
}

INSTANTIATE_TEST_SUITE_P(EditedOrNot, SignalInTheEditor, testing::Bool(),
                         [](const auto& info) { return info.param ? "edited" : "unedited"; });

// Ctrl+Q and every signal whose default ends a program keep what the
// window's close keeps: the Game Over box's result and quote, the editor's
// unsaved edits in its working file. Ctrl+Q then quits as ever, a signal
// ends with 128 + its number.
struct WayOut {
    const char* what;
    bool in_editor;  // else in the Game Over box
    int signal;      // 0: Ctrl+Q
};

class WayOutKeeps : public Ending, public testing::WithParamInterface<WayOut> {
protected:
    void leave() {
        if (GetParam().signal) std::raise(GetParam().signal);
        else host.key(keys::ctrl_q);
    }
};

TEST_P(WayOutKeeps, whatTheCloseKeeps) {
    const WayOut w = GetParam();
    pc::machine().args = {"-"};  // no closing animation
    bool there = false;
    if (w.in_editor) {
        at_start([&] {
            open_help_editor(0);
            host.key(keys::ch('x'), 800 * ms);
            host.after(1000 * ms, [&] {
                there = editing();
                leave();
            });
        });
    } else {
        drop_until_game_over([&] {
            host.after(100 * ms, [&] { host.type("Hello"); });
            host.after(400 * ms, [&] {
                there = true;
                leave();
            });
        });
    }
    EXPECT_EQ(run(), w.signal ? 128 + w.signal : 0);
    ASSERT_TRUE(there);
    if (w.in_editor) {
        ASSERT_TRUE(exists("tumblox.edt")) << "the edits are kept";
        EXPECT_NE(read_file("tumblox.edt").substr(0, 81).find("xHELP"), std::string::npos);
    } else {
        EXPECT_NE(read_file("tumblox.hi1").find("Hello"), std::string::npos) << "the result and the quote are entered";
    }
    EXPECT_EQ(output, w.signal ? "" : "Have a nice day !\n");
}

std::vector<WayOut> ways_out() {
    std::vector<WayOut> ways;
    for (bool editor : {false, true}) {
        ways.push_back({editor ? "ctrl q in the editor" : "ctrl q in the game over box", editor, 0});
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                        SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMAX})
            ways.push_back({editor ? "editor" : "game over box", editor, sig});
    }
    return ways;
}

INSTANTIATE_TEST_SUITE_P(CtrlQOrSignal, WayOutKeeps, testing::ValuesIn(ways_out()), [](const auto& info) {
    const WayOut& w = info.param;
    if (!w.signal) return test::case_name(w.what);
    const char* abbrev = sigabbrev_np(w.signal);
    std::string name = abbrev ? std::string("SIG") + abbrev : "SIGRT" + std::to_string(w.signal);
    return test::case_name(name + " in the " + w.what);
});

// A kill while F1 loads the help text into its working file: what the load
// wrote so far is no working file the next run takes for the text, and a
// save there writes the whole help text.
TEST_F(Ending, aKillWhileTheHelpTextLoadsLeavesNothingTheNextRunReuses) {
    std::string text;
    for (int i = 1; i <= 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    std::ofstream("tumblox.hlp", std::ios::binary) << text;
    host.kill = {pc::StopPoint::record_appended, 1500};
    at_start([&] { open_help_editor(0); });
    EXPECT_EQ(run(), 128 + SIGKILL);
    EXPECT_FALSE(exists("tumblox.edt")) << "half a load never stands under the working file's name";

    switch_on();
    start_toolkit();
    bool open = false;
    at_start([&] {
        open_help_editor(0);
        host.after(800 * ms, [&] { open = editing(); });
        host.keys({keys::f2, keys::enter}, 1000 * ms);  // save, under the offered name
        host.key(keys::esc, 3000 * ms);
        host.key(keys::ctrl_q, 3500 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(open);
    const std::string saved = read_file("tumblox.hlp");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3000) << "lines saved";
    EXPECT_TRUE(saved == text) << "the help text is saved whole";
    EXPECT_TRUE(test::temp_files(".tumblox.edt").empty()) << "the next load swept what the kill left";
}

class RawWait : public test::Rig {};

TEST_F(RawWait, closingTheWindowWhileAButtonIsHeldActivatesNothingAndQuits) {
    start_toolkit();
    toolkit::cfg.faststartc = true;
    toolkit::savewindow(100, 100, 200, 100, true);
    host.after(0, [] {
        pc::mouse_move(120, 120);
        pc::mouse_button(0, true);
    });
    host.after(200 * ms, [] { pc::request_close(); });
    while (!toolkit::pressed()) {}
    ASSERT_EQ(toolkit::in.key, 0);
    int16_t code = 0;
    toolkit::buttonact(10, 10, 80, 20, "Ok", code);  // waits for the release
    EXPECT_EQ(code, 0) << "not activated";
    EXPECT_THROW(toolkit::pressed(), hosts::Halted) << "the dialog's next poll quits";
}

// A hot key's dialog (the photo box) left open until the blanker starts by
// itself: afterwards the interrupted loop has its window and viewport back.
class HotKeyCaller : public test::Rig {};

TEST_F(HotKeyCaller, theBlankerInsideThePhotoBoxGivesTheCallerItsWindowBack) {
    start_toolkit();
    toolkit::install_export_hotkeys();
    toolkit::savewindow(20, 20, 300, 200, true);
    toolkit::savewindow(65, 125, 520, 230, true);
    toolkit::activewindow(1);
    toolkit::activewindow(2);
    pc::setviewport(70, 130, 400, 300, true);  // narrowed inside its window
    const toolkit::CurrentWindow before = toolkit::currentwindow();
    host.key(keys::alt_c, 10 * ms);
    host.key(keys::ch('z'), 200 * second);  // wakes the blanker, which started after three minutes
    host.key(keys::esc, 201 * second);      // closes the photo box
    while (!toolkit::pressed() || toolkit::in.key != -46) {}
    EXPECT_GT(host.time_us(), 200 * second);
    const toolkit::CurrentWindow after = toolkit::currentwindow();
    EXPECT_EQ(after.pwin, before.pwin);
    EXPECT_EQ(after.oldpwin, before.oldpwin);
    EXPECT_EQ(after.view.x1, before.view.x1);
    EXPECT_EQ(after.view.y1, before.view.y1);
    EXPECT_EQ(after.view.x2, before.view.x2);
    EXPECT_EQ(after.view.y2, before.view.y2);
    EXPECT_EQ(after.view.clip, before.view.clip);
}

TEST_F(HotKeyCaller, theBlankerKeepsTheWindowCurrentBeforeTheCallers) {
    start_toolkit();
    toolkit::savewindow(20, 20, 300, 200, true);
    toolkit::savewindow(65, 125, 520, 230, true);
    toolkit::activewindow(1);
    toolkit::activewindow(2);
    host.key(keys::esc, 100 * ms);
    toolkit::night();
    EXPECT_EQ(toolkit::wins.pwin, 2);
    EXPECT_EQ(toolkit::wins.oldpwin, 1);
}

}  // namespace
