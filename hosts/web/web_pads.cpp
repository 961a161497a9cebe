// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_pads.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "pc/gamepad.h"

namespace hosts {
using namespace pc;

namespace {

struct StandardButton {
    int index;  // in the Gamepad API's standard mapping
    PadButton button;
};

// Buttons of the standard mapping that are not listed here are never handed on.
constexpr StandardButton standard_buttons[] = {
    {0, PadButton::a},   {1, PadButton::b},     {8, PadButton::back},  {9, PadButton::start},
    {12, PadButton::up}, {13, PadButton::down}, {14, PadButton::left}, {15, PadButton::right},
};

// Rounds half away from zero over a symmetric range: 0.5 gives 16384, and -1.0 gives -32767, not
// -32768.
int stick_value(double axis) { return static_cast<int>(std::lround(std::clamp(axis, -1.0, 1.0) * 32767)); }

EM_BOOL on_pad(int type, const EmscriptenGamepadEvent* e, void* pads) {
    auto& p = *static_cast<WebPads*>(pads);
    const int index = static_cast<int>(e->index);
    if (type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED) p.connected(index);
    else p.disconnected(index);
    return false;
}

}  // namespace

void WebPads::listen() {
    if (listening_) return;
    emscripten_set_gamepadconnected_callback(this, true, on_pad);
    emscripten_set_gamepaddisconnected_callback(this, true, on_pad);
    listening_ = true;
}

void WebPads::stop() {
    if (!listening_) return;
    emscripten_set_gamepadconnected_callback(nullptr, true, nullptr);
    emscripten_set_gamepaddisconnected_callback(nullptr, true, nullptr);
    // Empty slots are passed over, so this brings the count to 0 and a later listen() starts
    // afresh.
    for (int i = 0; i < static_cast<int>(pads_.size()); ++i) disconnected(i);
    listening_ = false;
}

void WebPads::connected(int index) {
    // A repeated event for a slot changes nothing, so connected_ counts each pad once.
    if (index < 0 || index >= static_cast<int>(pads_.size()) || pads_[index].connected) return;
    // Starts with nothing held and the stick centred: a button already down reaches the machine as
    // a press at the next read.
    pads_[index] = Seen{true};
    ++connected_;
}

void WebPads::disconnected(int index) {
    if (index < 0 || index >= static_cast<int>(pads_.size()) || !pads_[index].connected) return;
    pad_removed(index);
    pads_[index] = Seen{};
    --connected_;
}

void WebPads::read() {
    // The sample takes the snapshot that emscripten_get_gamepad_status reads below.
    if (!any() || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    for (int i = 0; i < static_cast<int>(pads_.size()); ++i) {
        Seen& seen = pads_[i];
        if (!seen.connected) continue;
        EmscriptenGamepadEvent state{};
        // A pad can be gone before its event comes; that event then finds the slot empty and does
        // nothing.
        if (emscripten_get_gamepad_status(i, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected) {
            disconnected(i);
            continue;
        }
        for (const StandardButton& b : standard_buttons) {
            // Start, index 9, is kept as bit 0x200.
            const uint32_t bit = 1u << b.index;
            // A button the pad lacks counts as let go.
            const bool down = b.index < state.numButtons && state.digitalButton[b.index];
            // Only a change is passed on: a button held over many reads gives one press and,
            // later, one release.
            if (down != ((seen.buttons & bit) != 0)) pad_button(i, b.button, down);
            seen.buttons = down ? seen.buttons | bit : seen.buttons & ~bit;
        }
        // A pad without axes reads as centred; no dead zone is applied here.
        const int x = state.numAxes > 0 ? stick_value(state.axis[0]) : 0;
        if (x != seen.stick_x) pad_stick_x(i, x);
        seen.stick_x = x;
    }
}

}  // namespace hosts
