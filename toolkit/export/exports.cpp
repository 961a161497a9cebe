// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/export/exports.h"

#include "pc/graph.h"
#include "pc/machine.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

namespace {

// A hot key interrupts whatever loop is polling; its dialog must not leak
// into that loop. The loop sees the hot key's code, keeps its activation
// code, first-pass flag, current window and viewport, its font, and its mouse pointer shows or hides as before
// (the driver's show count stops at "shown", so the dialog's own hide/show
// pairs do not always cancel out).
class CallerState {
public:
    CallerState()
        : key_(in.key),
          act_(cfg.act),
          first_(wins.first),
          window_(currentwindow()),
          text_(pc::gettextsettings()),
          pointer_(pc::machine().mouse.counter) {}
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;
    ~CallerState() {
        in.key = key_;
        cfg.act = act_;
        wins.first = first_;
        restorecurrent(window_);
        pc::settextstyle(text_.font, text_.direction, text_.size);
        const int& now = pc::machine().mouse.counter;
        for (int step = 0; step < 256 && now < pointer_; ++step) mouse_cursor(true);
        for (int step = 0; step < 256 && now > pointer_; ++step) mouse_cursor(false);
    }

private:
    int16_t key_, act_;
    bool first_;
    CurrentWindow window_;
    pc::TextSettings text_;
    int pointer_;
};

// A printout only starts on a ready printer; otherwise the user is told.
void print_screen_as(uint8_t mode) {
    CallerState keep;
    if (hardcopyready(cfg.printertype)) hardcopy(cfg.printertype, mode);
    else printererror();
}

void print_normal() { print_screen_as(hardcopy_normal); }
void print_inverted() { print_screen_as(hardcopy_inverted); }

void take_photo() {
    CallerState keep;
    pcxmenu();
}

}  // namespace

void install_export_hotkeys() {
    add_hotkey(hotkey_print, print_normal);
    add_hotkey(hotkey_print_inverted, print_inverted);
    add_hotkey(hotkey_photo, take_photo);
}

}  // namespace toolkit
