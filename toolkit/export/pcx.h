// SPDX-License-Identifier: GPL-2.0-or-later
// The screen photo: the whole 640 x 480 screen saved as a ZSoft PCX picture
// (version 5, run-length encoded), in colour (4 bits per pixel) or in black
// and white (1 bit per pixel). Alt+C opens the "Save Photo As" dialog.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolkit/controls/buttons.h"

namespace toolkit {

constexpr uint8_t photo_bw = 0, photo_color = 1;

struct Photo {
    uint8_t mode = photo_color;                        // kept for the whole run
    std::string path;                                  // directory prefix of the photo
    std::array<menuentry, 2> modes{"b & w", "color"};  // captions of the mode group
};

extern Photo& photo;

// The palette written into a photo, 16 x (red, green, blue): the colours the
// screen shows now (each 6-bit DAC intensity times 4), so that a viewer shows
// the picture as it was on the screen; a black and white photo's two colours
// are black and white.
std::array<uint8_t, 48> pcx_palette(uint8_t mode);

constexpr size_t pcx_header_size = 128;

// The dialog; unless cancelled it takes the photo.
void pcxmenu();

// Writes the photo of the whole screen to name (mode photo_bw or photo_color).
// A file that cannot be written is reported in a message box.
void savepcx(const std::string& name, uint8_t mode);

// The pieces of a photo, each one step of the file format.
std::string pcx_name(const std::string& typed);  // the extension forced to "pcx"
std::array<uint8_t, pcx_header_size> pcx_header(uint8_t mode);
void pcx_scanline(int y, uint8_t mode, std::vector<uint8_t>& line);         // screen row y, unencoded
void pcx_encode(std::span<const uint8_t> line, std::vector<uint8_t>& out);  // appends one row's runs
// A pixel of the black and white photo is white for these colours only.
constexpr bool pcx_white(int colour) { return colour == 2 || colour == 7 || colour == 15; }

}  // namespace toolkit
