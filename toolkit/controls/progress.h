// SPDX-License-Identifier: GPL-2.0-or-later
// The progress strip across the bottom of the screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace toolkit {

struct ProgressState {
    uint8_t progwin = 0;                         // the strip's slot on the window stack
    uint8_t progold = 0;                         // the window current when a progress procedure was entered
    int shown_squares = -1, shown_percent = -1;  // what the strip shows; -1 nothing yet
};
extern ProgressState& progress;

void saveprogress(std::string_view title);
void setprogress();
void showprogress(double fraction);
void takeprogress();

}  // namespace toolkit
