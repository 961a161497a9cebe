// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line text field.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// text is edited in place and never grows beyond max_length characters.
void input(int x, int y, std::string& text, uint8_t max_length, uint8_t width, uint8_t background, uint8_t caret_colour,
           uint8_t text_colour, bool& escaped, bool keep_blanks);

// The same field with its edit loop entered at once, as if it had been
// clicked: the caret behind the text, the first printable key replacing it.
// For a dialog whose keys are meant for the field from the start; it ends as
// input's edit loop does, with the event that ended it in `key`.
void inputactive(int x, int y, std::string& text, uint8_t max_length, uint8_t width, uint8_t background,
                 uint8_t caret_colour, uint8_t text_colour, bool& escaped, bool keep_blanks);

}  // namespace toolkit
