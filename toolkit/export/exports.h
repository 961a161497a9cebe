// SPDX-License-Identifier: GPL-2.0-or-later
// The screen export's global hot keys: Ctrl+P and Alt+P print the screen
// (normal and inverted), Alt+C takes the photo. The program installs them
// once at start-up; the input poll runs them under its recursion guard.
#pragma once

#include <cstdint>

namespace toolkit {

constexpr int16_t hotkey_print = 16, hotkey_print_inverted = -25, hotkey_photo = -46;

void install_export_hotkeys();

}  // namespace toolkit
