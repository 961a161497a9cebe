// SPDX-License-Identifier: GPL-2.0-or-later
// Push buttons, check boxes, radio groups and the Ok and Ok/Cancel boxes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "pc/clock.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/activation.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;

// Checks the toolkit's buttons by what they draw and by the code or state they hand back. A
// control draws itself and reads the shared event record in within the same call, so many tests
// fill in by hand, with key 0 and a click position standing for a mouse press, and make a single
// call. The others queue input on the host and let the toolkit fetch it, up to running a whole
// message box until it closes. Such input has to be queued before the call that waits for it.
class Buttons : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        // Colour 1 over the whole screen marks what no control has touched; the checks for
        // "nothing drawn" look for it.
        boxcol(0, 0, 639, 479, 1);
    }

    // One pass of a dialog with the current event.
    static int16_t act_with_key(std::string_view caption, int16_t key) {
        // The code starts at 0, so the answer is what this one pass set.
        in.key = key;
        int16_t code = 0;
        buttonact(100, 100, 80, 20, caption, code);
        return code;
    }

    static void wait_event() {
        // The loop has no time limit, so a press must already be queued on the host.
        while (!pressed() && in.key != ev_left_held) {}
    }
};

TEST_F(Buttons, activationCodes) {
    struct Case {
        const char* caption;
        int16_t code;
    };
    // The plain numbers are character codes: 88 and 120 are 'X' and 'x', so a single letter keeps
    // its case, 115 is the 's' of "save", and 103 is the 'g' of "New Game", taken from its second
    // capital. "New game" has a code of its own instead.
    for (Case c :
         {Case{"Ok", act_ok}, Case{"Cancel", act_cancel}, Case{"X", 88}, Case{"x", 120}, Case{"save", 115},
          Case{"New Game", 103}, Case{"New game", act_new_game}, Case{"Quit game", act_quit_game}, Case{"", 0}})
        EXPECT_EQ(activation_code(c.caption), c.code) << '"' << c.caption << '"';
}

TEST_F(Buttons, hotKeysAreTheCaptionsCapitalsInEitherCaseAndItsOtherCharacters) {
    struct Case {
        const char* caption;
        int16_t key, code;
    };
    // The key only decides whether the button fires; the code still comes from the caption. So 'n'
    // on "New Game" gives 103, which is 'g', and '3' on "Level 3" gives 108, which is 'l'. In the
    // last row key 0 means a mouse press, and this test puts no click on the button.
    for (Case c : {Case{"Ok", 'o', act_ok}, Case{"Ok", 'O', act_ok}, Case{"Ok", 'k', 0}, Case{"Ok", 'K', 0},
                   Case{"Cancel", 'c', act_cancel}, Case{"Cancel", 'C', act_cancel}, Case{"Cancel", 'a', 0},
                   Case{"Cancel", 'n', 0}, Case{"New Game", ' ', 0}, Case{"New Game", 'n', 103}, Case{"Ok", ' ', 0},
                   Case{"Level 3", '3', 108}, Case{"Ok", 0, 0}})
        EXPECT_EQ(act_with_key(c.caption, c.key), c.code) << '"' << c.caption << "\" key " << c.key;
}

// The buttons of a dialog can share one code variable: each clears only its own code when it is
// not activated, so an old activation is not reported twice and a neighbour's answer survives.
TEST_F(Buttons, aButtonClearsItsOwnCodeFromAnEarlierActivation) {
    int16_t code = act_ok;
    in.key = ev_none;
    buttonact(10, 10, 80, 20, "Ok", code);
    EXPECT_EQ(code, 0);
    code = act_cancel;
    buttonact(10, 10, 80, 20, "Ok", code);
    EXPECT_EQ(code, act_cancel) << "another button's code stays";
}

TEST_F(Buttons, aPressActivatesEvenWhenReleasedOutsideAndTheButtonStaysPressed) {
    wins.first = false;
    // The press lands inside the button, which spans 100..179 by 100..119; the pointer has left it
    // by 50 ms, and the release at 100 ms happens far outside.
    host.after(0, [] {
        pc::mouse_move(120, 110);
        pc::mouse_button(0, true);
    });
    host.after(50'000, [] { pc::mouse_move(400, 400); });
    host.after(100'000, [] { pc::mouse_button(0, false); });
    wait_event();
    ASSERT_EQ(in.key, 0);
    int16_t code = 0;
    buttonact(100, 100, 80, 20, "Go", code);
    EXPECT_EQ(code, 'g');
    // The press is used up: the event no longer reads 0 once the button has taken it.
    EXPECT_EQ(in.key, -2);
    // The samples lie one pixel inside the outer columns, 100 and 179, at half the button's
    // height.
    EXPECT_EQ(pixel(101, 110), cfg.cedge2) << "the left edge is dark: drawn pressed";
    EXPECT_EQ(pixel(178, 110), cfg.cwindow) << "no dark right edge";
}

TEST_F(Buttons, aReleaseInsideDrawsTheButtonRaisedAgain) {
    wins.first = false;
    host.click(120, 110);
    wait_event();
    int16_t code = 0;
    buttonact(100, 100, 80, 20, "Go", code);
    EXPECT_EQ(code, 'g');
    // Raised is the mirror of pressed: cedge2 now lies on the right and cedge1 on the left.
    EXPECT_EQ(pixel(101, 110), cfg.cedge1);
    EXPECT_EQ(pixel(178, 110), cfg.cedge2);
}

TEST_F(Buttons, aClickBesideTheButtonDoesNothing) {
    wins.first = false;
    in.key = 0;
    in.mouse_clicked_x = 180;  // one past the right edge
    in.mouse_clicked_y = 110;
    int16_t code = 0;
    buttonact(100, 100, 80, 20, "Go", code);
    EXPECT_EQ(code, 0);
    // The background colour from SetUp still shows in the middle of the button's place.
    EXPECT_EQ(pixel(140, 110), 1) << "nothing drawn";
}

TEST_F(Buttons, anEmptyCaptionOrTheCharacterZeroGivesALightRedFace) {
    buttonstr(10, 10, 40, 20, "", false);
    buttonstr(60, 10, 40, 20, "Ab", false);
    button(110, 10, 40, 20, '\0', false);
    button(160, 10, 40, 20, 'A', false);
    // Each sample lies three pixels in from the button's corner, on the face and clear of the
    // edges: 10 + 3 = 13.
    EXPECT_EQ(pixel(13, 13), 12);
    EXPECT_EQ(pixel(63, 13), cfg.cwindow);
    EXPECT_EQ(pixel(113, 13), 12);
    EXPECT_EQ(pixel(163, 13), cfg.cwindow);
}

TEST_F(Buttons, theStandardButtonsShowTheirPictures) {
    buttonok(10, 10, false);
    buttonesc(110, 10, false);
    EXPECT_EQ(pixel(10 + 15, 10 + 15), 2) << "the tick's corner";
    EXPECT_EQ(pixel(110 + 10, 10 + 3), 4) << "the cross's corner";
    EXPECT_GT(count(10, 10, 89, 29, 10), 0) << "light stroke";
    EXPECT_GT(count(110, 10, 189, 29, 12), 0) << "light stroke";
}

TEST_F(Buttons, aCheckBoxTogglesOnAClickInItsSquare) {
    bool state = false;
    in.key = 0;
    // The square starts at 50 and is 11 pixels wide, so 60 is its last column and row and 61 is
    // already outside.
    in.mouse_clicked_x = 60;
    in.mouse_clicked_y = 60;
    buttoncheck(50, 50, "Sound", state);
    EXPECT_TRUE(state);
    EXPECT_GT(count(51, 51, 61, 61, 2), 10) << "the tick";
    in.mouse_clicked_x = 61;
    buttoncheck(50, 50, "Sound", state);
    EXPECT_TRUE(state) << "outside the 11 x 11 square";
    // The position is back inside the square, but without a press event it must not count.
    in.key = 255;
    in.mouse_clicked_x = 55;
    buttoncheck(50, 50, "Sound", state);
    EXPECT_TRUE(state) << "no press, no change";
}

TEST_F(Buttons, aRowOfRadioButtonsIsSpacedByItsFirstCaption) {
    std::array<menuentry, 2> captions{"b & w", "colour"};
    uint8_t selected = 0;
    in.key = 0;
    // The second button starts at 20 + 68 = 88 and its middle is 5 further on, at 93.
    in.mouse_clicked_x = 20 + 68 + 5;
    in.mouse_clicked_y = 25;
    // The size of the last argument is the number of buttons; a negative one lays them out in a
    // row, a positive one in a column.
    buttonradio(20, 20, captions, selected, -2);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(pixel(20 + 68 + 5, 25), 2) << "the second button, 68 pixels on";
    EXPECT_EQ(pixel(25, 25), cfg.cwindow);
}

TEST_F(Buttons, aColumnOfRadioButtonsIsFifteenPixelsApart) {
    std::array<menuentry, 3> captions{"Easy", "Medium", "Hard"};
    uint8_t selected = 0;
    in.key = 0;
    in.mouse_clicked_x = 25;
    // The third button, index 2, starts at 20 + 2 * 15 = 50, so its middle is at 55.
    in.mouse_clicked_y = 20 + 30 + 5;
    buttonradio(20, 20, captions, selected, 3);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(pixel(25, 55), 2);
}

TEST_F(Buttons, aRadioGroupNeverReachesBeyondItsCaptions) {
    std::array<menuentry, 2> captions{"a", "b"};
    uint8_t selected = 0;
    in.key = 255;
    // Five buttons are asked for with two captions; a third would have its middle at y = 55, where
    // the background must remain.
    buttonradio(20, 20, captions, selected, 5);
    EXPECT_EQ(pixel(25, 20 + 30 + 5), 1) << "no third button";
}

struct CancelCase {
    const char* name;
    // Runs before the box opens, so it can only queue input, with its delays counted from then.
    std::function<void(hosts::HeadlessHost&)> script;
    // What cancel answers: true when the user backs out, false for Ok.
    bool result;
};

// Each case is a test of its own with its own SetUp, so no focus or pending input carries over to
// the next.
class CancelBox : public Buttons, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelBox, answers) {
    GetParam().script(host);
    // Taken before the box opens, to show that closing it puts back every pixel it covered.
    auto screen = pc::machine().gfx.screen;
    EXPECT_EQ(cancel(100, 100, "Really ?"), GetParam().result);
    EXPECT_EQ(pc::machine().gfx.screen, screen) << "the box is gone";
}

// "Ok" lies at (115, 130) on the screen, "Cancel" at (205, 130).
INSTANTIATE_TEST_SUITE_P(Buttons, CancelBox,
                         ::testing::Values(CancelCase{"enter", [](auto& h) { h.key(keys::enter, 1000); }, false},
                                           CancelCase{"rightThenEnter",
                                                      [](auto& h) {
                                                          // Ok has the focus at first; Right moves it to
                                                          // Cancel, and Enter takes the focused button.
                                                          h.keys({keys::right, keys::enter});
                                                      },
                                                      true},
                                           CancelCase{"rightLeftEnter",
                                                      [](auto& h) {
                                                          h.keys({keys::right, keys::left, keys::enter});
                                                      },
                                                      false},
                                           CancelCase{"esc", [](auto& h) { h.key(keys::esc, 1000); }, true},
                                           CancelCase{"rightThenEsc",
                                                      [](auto& h) {
                                                          h.keys({keys::right, keys::esc});
                                                      },
                                                      true},
                                           CancelCase{"rightThenClickOk",
                                                      [](auto& h) {
                                                          // With the focus already moved to Cancel the answer
                                                          // is true although the click lands on Ok; the same
                                                          // click without the arrow, in clickOk, answers
                                                          // false.
                                                          h.key(keys::right, 1000);
                                                          h.click(150, 140, 0, 5000);
                                                      },
                                                      true},
                                           CancelCase{"clickOk", [](auto& h) { h.click(150, 140, 0, 5000); }, false},
                                           CancelCase{"clickCancel", [](auto& h) { h.click(240, 140, 0, 5000); }, true},
                                           CancelCase{"rightButton", [](auto& h) { h.click(300, 300, 1, 5000); }, true},
                                           CancelCase{"letterO", [](auto& h) { h.key(keys::ch('o'), 1000); }, false},
                                           CancelCase{"letterC", [](auto& h) { h.key(keys::ch('C'), 1000); }, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buttons, theFocusFrameFollowsTheArrows) {
    bool frame_on_cancel = false;
    host.key(keys::right, 1000);
    // The look has to fall between Right at 1 ms and Enter at 200 ms, while the box is still open.
    host.after(100'000, [&] {
        // Both samples lie one pixel left of a button: 204 beside Cancel at 205, and 114 beside Ok
        // at 115, which must have lost its frame.
        frame_on_cancel = pixel(100 + 104, 100 + 40) == cfg.cframe && pixel(100 + 14, 100 + 40) == cfg.cwindow;
    });
    host.key(keys::enter, 200'000);
    cancel(100, 100, "Really ?");
    EXPECT_TRUE(frame_on_cancel);
}

TEST_F(Buttons, getescape2EndedByEnter) {
    savewindow(100, 100, 210, 70, true);
    host.key(keys::enter, 1000);
    getescape2(60, 30);
    // The Enter is used up: 255 is the value other tests here set for no press, so a control drawn
    // next does not see the key.
    EXPECT_EQ(in.key, 255);
    EXPECT_EQ(cfg.act, 111);
}

TEST_F(Buttons, pendingEventsDoNotEndTheMessageBox) {
    host.key(keys::enter);
    // Lets the clock run so that the Enter is already waiting when the box opens; the Esc is due
    // only later.
    pc::delay_ms(1);
    host.key(keys::esc, 50'000);
    auto screen = pc::machine().gfx.screen;
    ok(100, 100, "Game over");
    EXPECT_EQ(cfg.act, 111);
    EXPECT_EQ(pc::machine().gfx.screen, screen);
    // Had the Enter closed the box, the Esc would still be queued here; cfg.act cannot tell, as it
    // is 111 after an Enter too.
    EXPECT_TRUE(host.script_empty()) << "the Esc, not the earlier Enter, closed it";
}

}  // namespace
