// The scroll bar.
#pragma once

#include <cstdint>

namespace toolkit {

// True when position differs from the one last drawn for this slider number
// (1 to 10) and `first` is false.
bool slider(int x, int y, int w, int h, int16_t& position, uint16_t visible, uint16_t total, uint8_t number);

}  // namespace toolkit
