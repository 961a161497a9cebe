// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/menus.h"

#include <span>
#include <string_view>

#include "game/blocks.h"
#include "game/entry.h"
#include "game/fallix.h"
#include "game/savegame.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "toolkit/controls/activation.h"
#include "toolkit/controls/menu.h"
#include "toolkit/editor/help.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"

namespace game {

using toolkit::cfg;
using toolkit::in;
using toolkit::k_enter, toolkit::k_esc, toolkit::k_left, toolkit::k_right;

namespace {

// The menu ends when it was left or the player moved along the bar.
bool menuleft(int16_t result) { return result == k_esc || result == k_left || result == k_right; }

// One opening of a pull-down menu below the current bar entry; true when
// an entry was chosen.
bool runsub(std::span<const toolkit::menuentry> caps, std::span<const bool> flags, MenuPlace& place, uint8_t count,
            uint8_t width) {
    // The pull-down hangs below the bar entry that cfg.pmen marks. The row and scroll position
    // live in place, so the next opening starts from them.
    uint8_t column = toolkit::menpos(mainloop.menu, cfg.pmen);
    toolkit::setsub(column, caps, flags, place.current, place.top, count, width);
    toolkit::getsub(column, caps, flags, place.current, place.top, count, width, place.result);
    toolkit::takesub();
    // The key that ended the menu is still in in.key; place.result is left for the caller, whose
    // loop decides by it whether to open the menu again.
    return in.key == k_enter;
}

void fileaction(uint8_t row) {
    switch (row) {
    case row_new: initgame(); break;
    case row_load: loadgame(); break;
    case row_save: savegame(); break;
    case row_options: optionmenu(); break;
    case row_levelup: levelup(); break;
    case row_leveldown: leveldown(); break;
    // No break is needed: quitgame never returns.
    case row_quit: quitgame();
    default: break;  // the separators
    }
}

struct OptionBox {
    int y;
    std::string_view caption;
};

// The order is tied to the sound samples, which count from 1: box n - 1 switches sample n, so
// "entering level" at index 2 belongs to sample 3.
constexpr OptionBox option_boxes[6] = {
    {40, "smashing line"},   {55, "dropping block"},   {70, "entering level"},
    {85, "lucky game over"}, {100, "angry game over"}, {115, "prisoned space"},
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

Rgb readrgb(uint8_t reg) {
    Rgb c;
    getrgb(reg, c.r, c.g, c.b);
    return c;
}

// Register 62 between the window's grey and the red of the texts.
void fadestep(const Rgb& from, const Rgb& to, int i) {
    // The division must be in floating point: step 21 gives a third of the way, where whole
    // numbers would give 0 for each step before 63.
    dimm(about_register, from.r, from.g, from.b, to.r, to.g, to.b, i / 63.0);
}

// All texts are drawn once in the one colour register, so about() can fade them together by
// changing that register, without drawing them again.
void abouttexts() {
    const uint8_t c = about_register;
    toolkit::boxdn(10, 28, 271, 25);
    toolkit::outstr(15, 32, "           Tumblox  1.00", c, 16);
    toolkit::outstr(15, 42, "   Stochastic Fallix Simulator ", c, 16);
    toolkit::boxdn(10, 58, 271, 60);
    const int ys[5] = {62, 77, 87, 97, 107};
    for (int i = 0; i < 5; ++i) toolkit::outstr(15, ys[i], maker_lines[i], c, 16);
    toolkit::boxdn(10, 123, 271, 15);
    toolkit::outstr(15, 127, "      Revision     1/3/95", c, 16);
    toolkit::buttonact(105, 145, 80, 20, "Ok", cfg.act);
}

}  // namespace

// A chosen entry runs with the pull-down already taken off the screen, then the menu opens again
// unless its result was Esc, left or right. The row is the scroll offset plus the place in the
// visible part: top 2 and current 3 make row 5.
void filemenu() {
    auto& m = gamemenus;
    do {
        if (runsub(m.filecaps, m.fileflags, m.file, file_count, file_menu_width))
            fileaction(static_cast<uint8_t>(m.file.top + m.file.current));
    } while (!menuleft(m.file.result));
}

void helpmenu() {
    auto& m = gamemenus;
    do {
        // In a do loop, continue goes to the condition below, so leaving the menu without a choice
        // still ends it.
        if (!runsub(m.helpcaps, m.helpflags, m.help, help_count, help_menu_width)) continue;
        uint8_t row = static_cast<uint8_t>(m.help.top + m.help.current);
        if (row == row_help) helpentry();
        if (row == row_about) about();
    } while (!menuleft(m.help.result));
}

void helpentry() {
    // The help text from its first line, its window placed on the whole screen.
    with_screen_on_top([] { toolkit::help(""); });
}

void optionmenu() {
    toolkit::activewindow(0);
    toolkit::savewindow(185, 140, 200, 190, true);
    toolkit::winframe("Options", 3);
    toolkit::framestr(20, 40, 170, 107, "sound at events");
    toolkit::mouse_cursor(true);
    // Each pass runs all the controls again, and the test for the end stands before the wait, so a
    // button pressed or Esc closes the window without needing a further event.
    for (;;) {
        for (uint8_t n = 1; n <= 6; ++n) {
            const OptionBox& b = option_boxes[n - 1];
            toolkit::buttoncheck(20, b.y, b.caption, sounds.sample[n].enable);
        }
        toolkit::buttonact(10, 150, 80, 20, "Ok", cfg.act);
        toolkit::buttonact(101, 150, 80, 20, "Cancel", cfg.act);
        if (cfg.act == toolkit::act_ok || cfg.act == toolkit::act_cancel || in.key == k_esc) break;
        toolkit::wins.first = false;
        toolkit::wait_event();
    }
    toolkit::mouse_cursor(false);
    toolkit::restorewindow();
    toolkit::activewindow(0);
}

void about() {
    toolkit::activewindow(0);
    toolkit::savewindow(135, 160, 301, 185, true);
    toolkit::winframe("About", 3);
    const Rgb grey = readrgb(7), red = readrgb(4), kept = readrgb(about_register);
    // The register takes the window's grey before the texts are drawn, so they start out unseen;
    // its former colour has been read into kept by then.
    setrgb(about_register, grey.r, grey.g, grey.b);
    abouttexts();
    // 64 steps of 31 ms: the texts take about two seconds to appear.
    for (int i = 0; i <= 63; ++i) {
        fadestep(grey, red, i);
        pc::delay_ms(31);
    }
    // The same corner as the "Ok" button drawn in abouttexts; the two must move together.
    toolkit::getescape2(105, 145);
    // The same steps backwards at 15 ms each, just under a second.
    for (int i = 63; i >= 0; --i) {
        fadestep(grey, red, i);
        pc::delay_ms(15);
    }
    toolkit::restorewindow();
    toolkit::activewindow(0);
    // The colour comes back only once the window is gone, or the faded texts would flash up in it.
    setrgb(about_register, kept.r, kept.g, kept.b);
}

}  // namespace game
