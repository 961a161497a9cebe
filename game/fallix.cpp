// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/fallix.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/blocks.h"
#include "game/board.h"
#include "game/experts.h"
#include "game/game.h"
#include "game/keptgame.h"
#include "game/savegame.h"
#include "game/sound.h"
#include "pc/gamepad.h"
#include "pc/signals.h"
#include "toolkit/controls/activation.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/shutdown.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace game {

using toolkit::cfg;
using toolkit::in;
using toolkit::k_down, toolkit::k_enter, toolkit::k_esc, toolkit::k_f1, toolkit::k_f2, toolkit::k_f3, toolkit::k_f4;
using toolkit::k_f5, toolkit::k_f9, toolkit::k_left, toolkit::k_minus, toolkit::k_pgdn, toolkit::k_pgup,
    toolkit::k_plus;
using toolkit::k_right, toolkit::k_space, toolkit::k_up;

namespace {

constexpr uint16_t experts_page = 20;  // lines of the Experts panel

struct LegendLine {
    int y;
    std::string_view text;
};

constexpr int legend_x = 12;
constexpr int sound_line_y = 70, sound_mark_dx = 116;
constexpr std::string_view arrows_line = "\x1D\x12   Play";

void playground_caption(std::string_view caption, uint8_t colour) {
    toolkit::activewindow(playground_window);
    toolkit::winframe(caption, colour);
    toolkit::activewindow(0);
}

void drawlegend() {
    const LegendLine lines[] = {
        {25, "F1   Help/Pause"}, {34, "F2   New  Game"},       {43, "F3   Load Game"}, {52, "F4   Save Game"},
        {61, "F5   Quit Game"},  {sound_line_y, "F9   Sound"}, {79, "-+   Level"},     {88, arrows_line},
    };
    for (const auto& l : lines) toolkit::outstr(legend_x, l.y, l.text, cfg.cedge2, 16);
    if (st.soundc) toolkit::outstr(sound_mark_dx, sound_line_y, std::string(1, check_mark), cfg.cedge2, 16);
}

// F9 while paused: the mark follows the switch at once.
void drawsoundmark() {
    if (st.soundc) toolkit::outstr(sound_mark_x, sound_mark_y, std::string(1, check_mark), cfg.cedge2, 16);
    else toolkit::outstr(sound_mark_x, sound_mark_y, " ", cfg.cedge2, cfg.cwindow);
}

void redrawfield() {
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) block(c, r, st.field[r][c]);
}

bool fits(int column, int row, uint8_t orientation) { return testshape(column, row, st.col, orientation); }

void drawpiece() {
    if (st.oldorient == 0) shape(st.s, st.z, st.col, st.orient, true);
    else shaped(st.s, st.z, st.olds, st.oldz, st.col, st.orient, st.oldorient);
}

void raiselevel() {
    int wanted = st.high / 1000 + 1;
    if (st.level < wanted) st.level = static_cast<uint8_t>(std::min(wanted, int{max_level}));
}

// Full rows go top one first; each redraws the rows that moved down.
void removerows() {
    for (;;) {
        st.crashline = crashtest();
        if (st.crashline == 0) return;
        st.high = std::min(st.high + rowpoints(), max_score);
        raiselevel();
        soundfx(fx_row);
        removeline(st.crashline);
        for (int c = 1; c <= smax; ++c)
            for (int r = st.crashline; r <= zmax; ++r) block(c, r, st.field[r][c]);
    }
}

void gameover() {
    gameloop.over = true;
    dropkept();
    // The game-over dialog is a dialog: a pad's A is Enter there, B Esc.
    pc::set_pad_layout(pc::PadLayout::menus);
    const bool closed = enterhigh();
    const bool quit = cfg.act == toolkit::act_quit_game;  // the box's answer, whatever box comes next
    pc::set_pad_layout(pc::PadLayout::play);
    // The panel shows the list as written, with what other copies added.
    const bool saved = writehigh();
    showhigh();
    // The entry stays in the list in memory; the next game over tries again.
    // A closed window is not kept open by a message that waits for an answer.
    if (!saved && !closed) notsaved("Experts list not saved");
    if (quit) quitgame();
    initgame();
}

void nextpiece() {
    st.s = smax / 2;
    st.z = zmax;
    st.orient = 1;
    st.col = st.nextcol;
    if (st.level > st.oldlevel) soundfx(fx_level);
    st.oldlevel = st.level;
    st.nextcol = randomshape();
    if (!fits(st.s, st.z, st.orient)) gameover();
    toolkit::starttime(st.tim);
    in.key = toolkit::ev_none;
    shape(st.s, st.z, st.col, st.orient, true);
    showpreview();
}

void settle() {
    st.aufsatz = 0;
    ++gameloop.settled;
    if (testlost(st.s, st.z, st.col, st.orient)) soundfx(fx_prisoned);
    putshape(st.s, st.z, st.col, st.orient);
    removerows();
    showscore();
    nextpiece();
}

// The busy wait of play mode: an event, or the fall interval over.
void waitforevent(double interval) {
    toolkit::activewindow(0);
    // The wait reads the clock for its end alone; a paused game, past it,
    // goes round the cycle for input alone (its other steps read no clock),
    // so the machine sleeps between. The hint ends with the wait.
    for (;;) {
        if (!st.play && toolkit::showtime(st.tim) > interval) toolkit::clock_wanted_for_blanker();
        else toolkit::clock_wanted_after(st.tim, interval);
        if (toolkit::pressed() || toolkit::showtime(st.tim) > interval || pc::put_away_noted()) break;
    }
    toolkit::clock_wanted_always();
}

void gravity(double interval) {
    if (st.play && toolkit::showtime(st.tim) > interval && fits(st.s, st.z - 1, st.orient)) {
        --st.z;
        toolkit::starttime(st.tim);
    }
}

void harddrop() {
    if (st.z >= zmax) return;
    while (fits(st.s, st.z - 1, st.orient)) {
        --st.z;
        if (st.high < max_score) ++st.high;
        st.bumm = true;
    }
}

void turn() {
    uint8_t next = static_cast<uint8_t>(st.orient % 4 + 1);
    if (!fits(st.s, st.z, next)) return;
    st.orient = next;
    shape(st.s, st.z, st.col, st.orient, true);
}

void scrollexperts(int16_t k) {
    if (k == k_pgup && experts.dhigh > 0) {
        experts.dhigh = static_cast<uint16_t>(experts.dhigh - experts_page);
        showhigh();
    } else if (k == k_pgdn && experts.dhigh + experts_page < experts.nhigh) {
        experts.dhigh = static_cast<uint16_t>(experts.dhigh + experts_page);
        showhigh();
    }
}

void handlekey(int16_t k) {
    switch (k) {
    case k_f2: initgame(); break;
    case k_f3: loadgame(); break;
    case k_f4: savegame(); break;
    case k_f5: quitgame();
    case k_f9:
        st.soundc = !st.soundc;
        if (!st.play) drawsoundmark();
        break;
    case k_minus: leveldown(); break;
    case k_plus: levelup(); break;
    case k_left:
        if (fits(st.s - 1, st.z, st.orient)) --st.s;
        break;
    case k_right:
        if (fits(st.s + 1, st.z, st.orient)) ++st.s;
        break;
    case k_down:
    case k_enter: harddrop(); break;
    case k_up: turn(); break;
    case k_pgup:
    case k_pgdn: scrollexperts(k); break;
    default: break;
    }
}

bool ismove(int16_t k) { return k == k_left || k == k_right || k == k_down || k == k_enter || k == k_up; }

// F1 and Space toggle the pause; a movement key also ends it.
void pausekeys(int16_t k) {
    if (k == k_f1 || k == k_space) {
        st.play = !st.play;
        if (st.play) takehelp();
        else puthelp();
    } else if (ismove(k) && !st.play) {
        takehelp();
        st.play = true;
    }
}

void cycle() {
    drawpiece();
    if (st.bumm) soundfx(fx_drop);
    st.bumm = false;
    // A paused game stands still: a resting piece does not settle, so no
    // piece enters and the game cannot end.
    if (st.play && !fits(st.s, st.z - 1, st.orient)) ++st.aufsatz;
    if (st.aufsatz == 2) settle();
    double interval = fallinterval();
    waitforevent(interval);
    // A screen put out of sight pauses the game as F1 does: nobody watches it.
    if (pc::take_put_away() && st.play) {
        st.play = false;
        puthelp();
    }
    st.oldz = st.z;
    st.olds = st.s;
    st.oldorient = st.orient;
    gravity(interval);
    handlekey(in.key);
    pausekeys(in.key);
}

}  // namespace

void seedrandom(uint32_t seed) { gameloop.random.seed(seed); }

// The generator's 32-bit numbers become shapes by the program's own
// arithmetic, not a library's distribution, so one seed deals one sequence
// with every C++ library: the web page's as the window's. The few numbers at
// the top that would favour the low shapes are drawn again.
uint8_t randomshape() {
    const uint64_t highest = st.level >= 10 ? ncol + 1 : ncol;
    const uint64_t numbers = uint64_t{1} << 32;
    const uint64_t fair = numbers - numbers % highest;
    uint64_t n = gameloop.random();
    while (n >= fair) n = gameloop.random();
    return static_cast<uint8_t>(1 + n % highest);
}

// A level of 0 cannot be timed; it is never set, but the wait must not become endless.
double fallinterval() { return st.ztim / std::sqrt(static_cast<double>(std::max<uint8_t>(st.level, 1))); }

int32_t rowpoints() { return static_cast<int32_t>(smax * std::sqrt(static_cast<double>(st.level)) * 5.0); }

void fallix() {
    toolkit::activewindow(0);
    // A pad's A turns and B drops while the game has the keys.
    pc::set_pad_layout(pc::PadLayout::play);
    pc::take_put_away();  // hidden in a menu: the game goes on as the player left it
    do {
        cycle();
    } while (in.key != k_esc);
    pc::set_pad_layout(pc::PadLayout::menus);
}

void initgame() {
    toolkit::activewindow(0);
    clearfield();
    st.orient = 1;
    st.s = smax / 2;
    st.z = zmax;
    st.oldorient = 0;
    st.aufsatz = 0;
    st.col = randomshape();  // by the level of the game before: 0 after start-up
    st.nextcol = randomshape();
    showpreview();
    st.high = 0;
    st.level = st.startlevel;
    st.oldlevel = st.startlevel;
    showscore();
    in.key = toolkit::ev_none;
    toolkit::starttime(st.tim);
    st.bumm = false;
    gameloop.over = false;
    if (st.play) {
        puthelp();
        st.play = false;
    }
    playground_caption(paused_caption, 4);
    redrawfield();
}

void puthelp() {
    playground_caption(paused_caption, 4);
    toolkit::savewindow(help_x, help_y, help_width, help_height, true);
    toolkit::winframe("Help", 8);
    drawlegend();
    toolkit::wins.win[toolkit::wins.nwin].back = true;
    toolkit::activewindow(0);
}

void takehelp() {
    toolkit::activewindow(help_window);
    toolkit::restorewindow();
    playground_caption(running_caption, 3);
}

bool levelup() {
    if (st.level >= max_chosen_level) return false;
    ++st.level;
    if (st.oldlevel < max_level) ++st.oldlevel;
    if (st.startlevel < max_chosen_level) ++st.startlevel;
    showscore();
    return true;
}

bool leveldown() {
    if (st.level <= 1) return false;
    --st.level;
    if (st.oldlevel > 0) --st.oldlevel;  // a byte: no wrap to 255 after a loaded game
    if (st.startlevel > 1) --st.startlevel;
    showscore();
    return true;
}

void quitgame() {
    dropkept();
    setkeyrate(2, 15);
    exitsound();
    toolkit::bye();
}

}  // namespace game
