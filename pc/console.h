// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen that the program sees before and after graphics mode.
#pragma once

#include <string_view>

namespace pc {

void console_clear();
void console_writeln(std::string_view line);
// Waits for a key: Enter on a terminal; nothing to wait for otherwise. A
// signal ends the program meanwhile; a closed input ends the wait.
void console_wait_key();

}  // namespace pc
