// The one-line text field.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// text is edited in place and never grows beyond max_length characters.
void input(int x, int y, std::string& text, uint8_t max_length, uint8_t width, uint8_t background,
           uint8_t caret_colour, uint8_t text_colour, bool& escaped, bool keep_blanks);

}  // namespace toolkit
