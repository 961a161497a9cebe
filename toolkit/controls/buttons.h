// SPDX-License-Identifier: GPL-2.0-or-later
// Push buttons, check boxes, radio groups and the two ready-made boxes. All
// are immediate-mode: a dialog calls every control once per event, with the
// event already in `key`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace toolkit {

// A caption of a menu entry or a radio button: at most 18 characters.
using menuentry = std::string;
constexpr size_t menuentry_length = 18;

void button(int x, int y, int w, int h, char glyph, bool down);
void buttonstr(int x, int y, int w, int h, std::string_view caption, bool down);
void buttonok(int x, int y, bool down);
void buttonesc(int x, int y, bool down);
void buttonact(int x, int y, int w, int h, std::string_view caption, int16_t& code);
void buttoncheck(int x, int y, std::string_view caption, bool& state);
void buttonradio(int x, int y, std::span<const menuentry> captions, uint8_t& selected, int8_t count);
void getescape2(int x, int y);
void ok(int x, int y, std::string_view message);
bool cancel(int x, int y, std::string_view question);

// The activation code of a caption: the lower-case code of its last capital,
// or the code of its first character when it has one character or no capital.
int16_t activation_code(std::string_view caption);

}  // namespace toolkit
