// SPDX-License-Identifier: GPL-2.0-or-later
// The screen hardcopy: the whole screen in black and white on a 9-pin or
// 24-pin ESC/P printer, a PCL laser printer, or through the print-screen
// service. Ctrl+P prints the normal picture, Alt+P the inverted one. The
// port procedures also serve the editor's text printing.
#pragma once

#include <array>
#include <cstdint>

#include "pc/ports.h"

namespace toolkit {

constexpr uint8_t hardcopy_normal = 0, hardcopy_inverted = 1;

// 24 pin masks, mask k selects bit 23 - k.
constexpr std::array<uint32_t, 24> pin_masks() {
    std::array<uint32_t, 24> m{};
    for (int k = 0; k < 24; ++k) m[k] = uint32_t{1} << (23 - k);
    return m;
}

struct Printer {
    pc::PortFile lst;  // the port as a file, opened by openlst
    std::array<uint8_t, 8> mask8{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};  // mask k: bit 7 - k
    std::array<uint32_t, 24> mask24 = pin_masks();
};

extern Printer& prn;

bool printerready();
// Whether the printer that a printout of this type goes to is ready: the
// 9-pin printout always goes to the first parallel port.
bool hardcopyready(uint8_t ptype);
void printererror();
void printertypeerror();
void openlst();
void hardcopy(uint8_t ptype, uint8_t mode);

// The three printer streams; hardcopy calls them with the viewport on the
// whole screen and lst open. hardcopy9 answers whether all it sent arrived;
// the others write to lst, whose close tells.
bool hardcopy9(uint8_t mode);
void hardcopy24(uint8_t mode);
void hardcopylaser(uint8_t mode);

// Whether a pixel of this colour prints a dot on that kind of printer.
bool prints(uint8_t ptype, uint8_t mode, int colour);

}  // namespace toolkit
