// SPDX-License-Identifier: GPL-2.0-or-later
// The toolkit's look: bars, raised and sunken edges, etched frames, title
// bars, and text on the 8-pixel character grid. Everything draws into the
// current viewport (normally the current window).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

void boxcol(int x, int y, int dx, int dy, uint8_t c);
void boxup(int x, int y, int dx, int dy);
void boxdn(int x, int y, int dx, int dy);
void framedn(int x, int y, int dx, int dy);
void framestr(int x, int y, int dx, int dy, std::string_view s);
void winframe(std::string_view title, uint8_t c);
void outstr(int x, int y, std::string_view s, uint8_t fg, uint8_t bg);
void outint(int x, int y, int32_t n, uint8_t w, uint8_t fg, uint8_t bg);
void loutint(int x, int y, int32_t n, uint8_t w, uint8_t fg, uint8_t bg);
void left(std::string& s);
std::string xstr(double x, uint8_t w, uint8_t n);
void menutext(int x, int y, std::string_view s, uint8_t c);

// Character 196 of the PC set, a horizontal line: a caption starting with it
// is a separator.
constexpr char separator_char = static_cast<char>(196);

}  // namespace toolkit
