// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/gamepad.h"

#include "pc/input.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint16_t k_enter = 0x1C0D, k_esc = 0x011B, k_f1 = 0x3B00;
constexpr uint16_t k_up = 0x4800, k_down = 0x5000, k_left = 0x4B00, k_right = 0x4D00;

int index_of(PadButton button) { return static_cast<int>(button); }

// Finds the slot already kept for this pad; with take set, a pad without one claims the first free
// slot, marked by a negative pad number. The search runs to the end before claiming, since the
// pad's own slot may come after a free one. Null when there is no slot to give.
PadHeld* slot_of(int pad, bool take) {
    PadHeld* free_slot = nullptr;
    for (PadHeld& h : machine().pad.held) {
        if (h.pad == pad) return &h;
        if (h.pad < 0 && !free_slot) free_slot = &h;
    }
    if (take && free_slot) free_slot->pad = pad;
    return take ? free_slot : nullptr;
}

}  // namespace

uint16_t pad_key(PadButton button, PadLayout layout) {
    const bool play = layout == PadLayout::play;
    switch (button) {
    case PadButton::a: return play ? k_up : k_enter;
    case PadButton::b: return play ? k_down : k_esc;
    case PadButton::back: return k_esc;
    case PadButton::start: return k_f1;
    case PadButton::up: return k_up;
    case PadButton::down: return k_down;
    case PadButton::left:
    case PadButton::stick_left: return k_left;
    case PadButton::right:
    case PadButton::stick_right: return k_right;
    case PadButton::count: break;
    }
    return 0;
}

void set_pad_layout(PadLayout layout) { machine().pad.layout = layout; }

void pad_button(int pad, PadButton button, bool down) {
    if (button == PadButton::count) return;
    PadHeld* held = slot_of(pad, down);
    if (!held) return;
    uint8_t& scan = held->scan[index_of(button)];
    // A scan of 0 means the button is up, so a repeated down or up report does nothing.
    if (down && scan == 0) {
        // The key is fixed when the button goes down, so its release lifts
        // the same key even when the layout changed in between.
        const uint16_t word = pad_key(button, machine().pad.layout);
        // The high byte is the scan code, 0x1C for k_enter's 0x1C0D; no key here has 0 there,
        // which would read as not held.
        scan = static_cast<uint8_t>(word >> 8);
        key_press(scan, word);
    } else if (!down && scan != 0) {
        key_release(scan);
        scan = 0;
    }
}

void pad_stick_x(int pad, int value) {
    const PadHeld* held = slot_of(pad, false);
    const bool was_left = held && held->scan[index_of(PadButton::stick_left)];
    const bool was_right = held && held->scan[index_of(PadButton::stick_right)];
    // The threshold depends on the state before: at -10000 a stick already held left stays left,
    // while one at rest does not press.
    const bool left = value < -(was_left ? stick_release : stick_press);
    const bool right = value > (was_right ? stick_release : stick_press);
    if (was_left != left) pad_button(pad, PadButton::stick_left, left);
    if (was_right != right) pad_button(pad, PadButton::stick_right, right);
}

void pad_removed(int pad) {
    PadHeld* held = slot_of(pad, false);
    if (!held) return;
    // The buttons come up before the slot is cleared, because pad_button finds the scan codes to
    // release in it.
    for (int b = 0; b < index_of(PadButton::count); ++b) pad_button(pad, static_cast<PadButton>(b), false);
    *held = PadHeld{};
}

}  // namespace pc
