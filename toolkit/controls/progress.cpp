// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/controls/progress.h"

#include <algorithm>

#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

namespace {

constexpr int bar_length = 237;
constexpr int square_pitch = 9;
constexpr uint8_t square_colour = 1;
constexpr int percent_x = 592, text_y = 8;

// Every procedure draws in the strip and hands the caller's window back.
void enter_strip() {
    progress.progold = wins.pwin;
    activewindow(progress.progwin);
    mouse_cursor(false);
}

void leave_strip() {
    mouse_cursor(true);
    activewindow(progress.progold);
}

}  // namespace

void saveprogress(std::string_view title) {
    progress.progold = wins.pwin;
    activewindow(0);
    savewindow2(0, 458, 639, 21, cfg.cwindow);
    mouse_cursor(false);
    boxup(0, 1, 639, 20);
    progress.progwin = wins.nwin;
    progress.shown_squares = progress.shown_percent = -1;
    outstr(8, text_y, title, cfg.cframe, 16);
    mouse_cursor(true);
    activewindow(progress.progold);
}

void setprogress() {
    enter_strip();
    boxdn(240, 5, bar_length, 11);
    outstr(percent_x, text_y, "  0 %", cfg.cframe, cfg.cwindow);
    leave_strip();
    progress.shown_squares = progress.shown_percent = -1;
}

void showprogress(double fraction) {
    // Outside 0 to 1 the squares would run out of their frame.
    if (!(fraction >= 0)) fraction = 0;
    fraction = std::min(fraction, 1.0);
    int squares = static_cast<int>(fraction * bar_length / square_pitch);
    auto percent = static_cast<int32_t>(fraction * 100);
    // Called once per printed line: the strip is drawn only when what it shows changes.
    if (squares == progress.shown_squares && percent == progress.shown_percent) return;
    progress.shown_squares = squares;
    progress.shown_percent = percent;
    enter_strip();
    for (int i = 0; i < squares; ++i) boxcol(242 + square_pitch * i, 7, 7, 7, square_colour);
    outint(percent_x, text_y, percent, 3, cfg.cframe, cfg.cwindow);
    leave_strip();
}

void takeprogress() {
    activewindow(progress.progwin);
    restorewindow();
}

}  // namespace toolkit
