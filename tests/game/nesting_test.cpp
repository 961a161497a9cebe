// SPDX-License-Identifier: GPL-2.0-or-later
// Windows inside windows, as a player opens them. The deepest nesting: the
// paused game's panels, a pull-down menu, the help editor opened from it
// with F1, one of its dialogs, and over that the close question and a hot
// key's box, one inside the other; each opens and closes, and the work
// beneath survives. Past it, a box is refused with a beep. And the mouse
// pointer on every route into the help and out of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/program.h"
#include "toolkit/export/exports.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

namespace keys = hosts::keys;
using test::ms;

constexpr uint16_t ctrl_f = 0x2106;

// The paused game stands on six windows: five panels and the keys' legend.
constexpr int paused_windows = 6;

// One step of a walk: an input, then the number of windows open once it is answered.
struct Step {
    // Called by walk() 100 ms after the step before was answered; it only has to send its input,
    // since the waiting is walk()'s part.
    std::function<void(hosts::HeadlessHost&)> input;
    // Counts the whole stack, the paused game's six included, not the change a step makes. A
    // negative value waits for no count.
    int windows;
};

// Notes the pointer's count under a name, once the steps before are answered.
Step look(std::map<std::string, int>& seen, std::string name) {
    // The -1 lets the walk go on whatever the count. The map is captured by reference and filled
    // while the program runs, so it must outlive run(); a name used twice keeps the later reading.
    return {[&seen, name](hosts::HeadlessHost&) { seen[name] = pc::machine().mouse.counter; }, -1};
}

// When a key leaves the count as it was, as a typed letter does, the wait is met before the key is
// answered. Then only the 100 ms before the next step separates the two inputs.
Step press(uint16_t word, int windows) {
    return {[word](hosts::HeadlessHost& h) { h.key(word); }, windows};
}
Step close_window(int windows) {
    return {[](hosts::HeadlessHost&) { pc::request_close(); }, windows};
}

// One ordering of two boxes over the editor's dialog. The dialog is window 9, so "up" must reach
// 10 and then 11, and "down" must come back through 10 to 9; the test takes its second screen copy
// there.
struct Walk {
    const char* what;
    std::vector<Step> up;    // from the editor's dialog to the deepest window
    std::vector<Step> down;  // back to the editor's dialog
    uint16_t dialog;         // the editor's dialog: Ctrl+F (Find) or F2 (Save As)
};

class Nesting : public test::Program {
protected:
    // The base set-up runs first, then the files the program will find are laid out. The help text
    // starts with HELP so that an x typed at its very beginning can be found later as xHELP. LPT1
    // is made a directory because a directory cannot be opened for writing as a file.
    void SetUp() override {
        Program::SetUp();
        std::ofstream("tumblox.hlp", std::ios::binary) << "HELP\r\nThe keys of the game.\r\n";
        std::filesystem::create_directory("LPT1");  // the printer is not ready
    }

    // Runs the steps one after another, each once the one before was answered.
    void walk(
        std::vector<Step> steps, std::function<void()> done = [] {}) {
        // Each call handles one step and passes the shortened list on, so an empty list means that
        // all were answered. If a count is never reached, neither the later steps nor done() run,
        // and the test sees it from values that were never filled in.
        if (steps.empty()) return done();
        Step s = steps.front();
        steps.erase(steps.begin());
        // The call returns before the host runs this, so the step, the rest of the list and done
        // are captured by value. What done itself refers to must still live until run() returns.
        host.after(100 * ms, [this, s, steps, done] {
            s.input(host);
            when([s] { return s.windows < 0 || toolkit::wins.nwin == s.windows; },
                 [this, steps, done] { walk(steps, done); });
        });
    }

    // Returns a copy, so that a picture taken earlier is not changed by later drawing.
    static std::vector<uint8_t> screen() { return pc::machine().gfx.screen; }
};

class DeepWindows : public Nesting, public testing::WithParamInterface<Walk> {};

// The walks are nested rather than joined, because something must be read between them: the screen
// with only the dialog open, the count at the deepest point, and the screen again once the dialog
// is back on top. Comparing the two copies shows whether the boxes restored what they covered.
TEST_P(DeepWindows, eachOpensClosesAndKeepsTheWorkBeneath) {
    const Walk& w = GetParam();
    // Six windows of the paused game, the File menu as the seventh and the help editor as the
    // eighth; the editor's dialog is the ninth.
    const int editor = paused_windows + 2, dialog = editor + 1;
    int deepest = 0;
    std::vector<uint8_t> before, after;
    at_start([&] {
        // Esc goes to the menu bar, which is no window, so the count stays at 6. The x is typed
        // before the dialog opens, so that there is unsaved work beneath the boxes.
        std::vector<Step> into{press(keys::esc, paused_windows), press(keys::enter, paused_windows + 1),
                               press(keys::f1, editor), press(keys::ch('x'), editor), press(w.dialog, dialog)};
        walk(into, [&] {
            before = screen();
            walk(w.up, [&] {
                deepest = toolkit::wins.nwin;
                walk(w.down, [&] {
                    after = screen();
                    // Out of the dialog, save the edit under the offered name, leave.
                    std::vector<Step> out{press(keys::esc, editor),         press(keys::f2, dialog),
                                          press(keys::enter, editor),       press(keys::esc, paused_windows + 1),
                                          press(keys::esc, paused_windows), press(keys::esc, paused_windows),
                                          press(keys::f5, paused_windows)};
                    // The counts run 8, 9, 8, 7, 6, 6, 6. Saving first matters: with unsaved
                    // edits, Esc in the editor would open the abandon question as a ninth window
                    // instead of going back to the menu at 7. F5 then quits, which lets run()
                    // return.
                    walk(out);
                });
            });
        });
    });
    pc::machine().args = {"-"};  // no closing animation
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(deepest, dialog + 2);
    EXPECT_TRUE(before == after) << "the screen under the deepest windows is back as it was";
    EXPECT_NE(read_file("tumblox.hlp").find("xHELP"), std::string::npos) << "the edit was saved";
}

// Each box is opened both over and under the close question, and both dialogs serve as the base.
// The closing keys go in reverse order of opening: Esc answers the close question and the photo
// box, Enter the printer's message. That is why the last two walks have their Esc and Enter
// swapped.
INSTANTIATE_TEST_SUITE_P(Paths, DeepWindows,
                         testing::Values(Walk{"close question then photo box",
                                              {close_window(10), press(keys::alt_c, 11)},
                                              {press(keys::esc, 10), press(keys::esc, 9)},
                                              ctrl_f},
                                         Walk{"photo box then close question",
                                              {press(keys::alt_c, 10), close_window(11)},
                                              {press(keys::esc, 10), press(keys::esc, 9)},
                                              keys::f2},
                                         Walk{"printer not ready then close question",
                                              {press(keys::ctrl_p, 10), close_window(11)},
                                              {press(keys::esc, 10), press(keys::enter, 9)},
                                              ctrl_f},
                                         Walk{"close question then printer not ready",
                                              {close_window(10), press(keys::alt_p, 11)},
                                              {press(keys::enter, 10), press(keys::esc, 9)},
                                              keys::f2}),
                         test::by_what);

// ---- the pointer on the routes into the help and out of it ----

struct Route {
    const char* what;
    // A function and not a ready list, because the steps write into a map that exists only inside
    // the running test, while the parameters are made before it.
    std::function<std::vector<Step>(std::map<std::string, int>&)> steps;  // from the paused game, back to it
};

class PointerThroughTheHelp : public Nesting, public testing::WithParamInterface<Route> {};

// Readings come in two kinds. Those taken inside the help, the menu and the dialogs must be 0, the
// count at which the pointer shows. The two taken in the paused game may have another value but
// must be equal, or a hide or a show was left over on the way.
TEST_P(PointerThroughTheHelp, showsWhereverThePlayerWaitsAndIsAsBeforeInTheGame) {
    std::map<std::string, int> seen;
    at_start([&] {
        std::vector<Step> steps{look(seen, "at start")};
        for (Step& s : GetParam().steps(seen)) steps.push_back(s);
        steps.push_back(look(seen, "in the game"));
        steps.push_back(press(keys::f5, paused_windows));
        walk(steps);
    });
    pc::machine().args = {"-"};
    EXPECT_EQ(run(), 0);
    // Needed before the comparison at the end: operator[] adds a missing name with the value 0, so
    // a walk that stopped half-way could otherwise pass for a balanced one.
    ASSERT_EQ(seen.count("in the game"), 1u) << "the route was walked to its end";
    for (const auto& [where, count] : seen) {
        if (where == "at start" || where == "in the game") continue;
        EXPECT_EQ(count, 0) << "the pointer shows " << where;
    }
    EXPECT_EQ(seen["in the game"], seen["at start"]) << "every hide was matched by a show";
}

// The menu stays open beneath the editor, which makes 6 + 1 + 1 = 8. Opened from the bar there is
// no menu, and the help is window 7.
constexpr int editor_from_menu = paused_windows + 2;

INSTANTIATE_TEST_SUITE_P(
    Routes, PointerThroughTheHelp,
    testing::Values(Route{"f1 on the bar",
                          [](std::map<std::string, int>& seen) {
                              return std::vector<Step>{press(keys::esc, 6),           press(keys::f1, 7),
                                                       look(seen, "in the help"),     press(keys::esc, 6),
                                                       look(seen, "back on the bar"), press(keys::esc, 6)};
                          }},
                    Route{"f1 in the file menu",
                          [](std::map<std::string, int>& seen) {
                              return std::vector<Step>{
                                  press(keys::esc, 6),       press(keys::enter, 7), press(keys::f1, editor_from_menu),
                                  look(seen, "in the help"), press(keys::esc, 7),   look(seen, "back in the menu"),
                                  press(keys::esc, 6),       press(keys::esc, 6)};
                          }},
                    Route{"f1 in the file menu, edits abandoned",
                          [](std::map<std::string, int>& seen) {
                              // Typing leaves unsaved work, so Esc asks first and the count rises
                              // to 9. Enter then closes the question and the editor together, from
                              // 9 straight to 7, the menu.
                              return std::vector<Step>{press(keys::esc, 6),
                                                       press(keys::enter, 7),
                                                       press(keys::f1, editor_from_menu),
                                                       press(keys::ch('x'), 8),
                                                       look(seen, "in the help"),
                                                       press(keys::esc, 9),
                                                       look(seen, "in abandon edits"),
                                                       press(keys::enter, 7),
                                                       look(seen, "back in the menu"),
                                                       press(keys::esc, 6),
                                                       press(keys::esc, 6)};
                          }},
                    Route{"f1 in the file menu, closing asked inside find",
                          [](std::map<std::string, int>& seen) {
                              // Esc in the close question goes back only one window, to Find at 9.
                              // The typed x is still unsaved after that, so leaving the editor
                              // asks again before the count falls to 7.
                              return std::vector<Step>{press(keys::esc, 6),
                                                       press(keys::enter, 7),
                                                       press(keys::f1, editor_from_menu),
                                                       press(keys::ch('x'), 8),
                                                       press(ctrl_f, 9),
                                                       look(seen, "in find"),
                                                       close_window(10),
                                                       look(seen, "in the close question"),
                                                       press(keys::esc, 9),
                                                       look(seen, "back in find"),
                                                       press(keys::esc, 8),
                                                       look(seen, "back in the help"),
                                                       press(keys::esc, 9),
                                                       press(keys::enter, 7),
                                                       look(seen, "back in the menu"),
                                                       press(keys::esc, 6),
                                                       press(keys::esc, 6)};
                          }},
                    Route{"the help menus help entry",
                          [](std::map<std::string, int>& seen) {
                              // The count is 7 with the menu open and 7 with the help open, so it
                              // cannot tell them apart here; the 100 ms between steps gives the
                              // program its time to change over.
                              return std::vector<Step>{press(keys::esc, 6),   press(keys::ch('h'), 7),
                                                       press(keys::enter, 7), look(seen, "in the help"),
                                                       press(keys::esc, 7),   look(seen, "back in the menu"),
                                                       press(keys::esc, 6),   press(keys::esc, 6)};
                          }}),
    test::by_what);

// ---- past the deepest nesting: a stack full to its last slot ----

class FullStack : public test::Rig {
protected:
    // Opens windows until the stack holds maxwin, each 20 pixels further right and down than the
    // last. The sound log is emptied at the end, so that tones() counts only what the test itself
    // causes.
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        toolkit::install_export_hotkeys();
        for (int i = 0; i < toolkit::maxwin; ++i) toolkit::savewindow(10 + 20 * i, 10 + 20 * i, 200, 100, true);
        pc::machine().snd.log.clear();
    }
    static int tones() {
        int n = 0;
        for (const auto& e : pc::machine().snd.log) n += e.kind == pc::SoundEvent::tone;
        return n;
    }
    // The event of the next poll that reports one.
    static int16_t next_event() {
        // Loops until pressed() reports something, so an input has to be queued with the host
        // beforehand.
        while (!toolkit::pressed()) {}
        return toolkit::in.key;
    }
};

TEST_F(FullStack, oneMoreOpenIsRefusedWithABeepAndItsCloseClosesNothing) {
    const std::vector<uint8_t> screen = pc::machine().gfx.screen;
    const int pointer = pc::machine().mouse.counter;
    toolkit::savewindow(300, 300, 100, 100, true);
    EXPECT_TRUE(pc::machine().gfx.screen == screen) << "nothing drawn";
    EXPECT_EQ(tones(), 3) << "a beep";
    EXPECT_EQ(toolkit::wins.nwin, toolkit::maxwin);
    EXPECT_EQ(toolkit::wins.pwin, toolkit::maxwin);
    // This close belongs to the refused open. Callers can pair every savewindow() with a
    // restorewindow() without asking whether the window opened; only the second call here takes a
    // real window away.
    toolkit::restorewindow();
    EXPECT_EQ(toolkit::wins.nwin, toolkit::maxwin) << "the refused window's close leaves the top window open";
    toolkit::restorewindow();
    EXPECT_EQ(toolkit::wins.nwin, toolkit::maxwin - 1);
    EXPECT_EQ(pc::machine().mouse.counter, pointer) << "every hide matched by a show";
}

TEST_F(FullStack, aHotKeysBoxIsRefusedWithABeepAndTheKeyStillReachesTheCaller) {
    struct Case {
        uint16_t key;
        int16_t code;
    };
    std::filesystem::create_directory("LPT1");  // Ctrl+P would say "Printer not ready"
    for (Case c : {Case{keys::alt_c, -46}, Case{keys::ctrl_p, 16}}) {
        // Without this the second key would find the first one's three tones still in the log and
        // count six.
        pc::machine().snd.log.clear();
        host.key(c.key);
        EXPECT_EQ(next_event(), c.code);
        EXPECT_EQ(toolkit::wins.nwin, toolkit::maxwin) << "no box opened";
        EXPECT_EQ(tones(), 3) << "a beep";
    }
}

TEST_F(FullStack, theCloseQuestionIsRefusedWithABeepAndTheWorkStaysOpen) {
    // Static, so that the lambda can set it without capturing anything.
    static bool asked = false;
    toolkit::Holding work({[] { return asked = true; }, nullptr, [] { return true; }});
    // The close request comes at 10 ms and the letter at 20 ms, so the request is due first.
    // Getting the z as the next event shows that the refusal neither ended the wait nor swallowed
    // the key.
    host.after(10 * ms, [] { pc::request_close(); });
    host.key(keys::ch('z'), 20 * ms);
    EXPECT_EQ(next_event(), 'z') << "the program goes on";
    EXPECT_FALSE(asked);
    EXPECT_EQ(tones(), 3) << "a beep";
}

}  // namespace
