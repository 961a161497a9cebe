// SPDX-License-Identifier: GPL-2.0-or-later
// The scroll bar.
#pragma once

#include <array>
#include <cstdint>

namespace toolkit {

constexpr int slider_count = 10;

// The position each slider number last drew (element number - 1).
struct SliderState {
    std::array<int16_t, slider_count> drawn{};
    int32_t arrow_tick = 0;  // tick of the last step of an arrow held down
};
extern SliderState& sliders;

// True when position differs from the one last drawn for this slider number
// (1 to 10) and `first` is false.
bool slider(int x, int y, int w, int h, int16_t& position, uint16_t visible, uint16_t total, uint8_t number);

}  // namespace toolkit
