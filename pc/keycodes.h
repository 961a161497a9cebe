// SPDX-License-Identifier: GPL-2.0-or-later
// The keys by name, as the program reads them in one signed code: an
// ordinary key as its character (1 to 254), an extended key (readkey's 0
// and then its scan code) as minus its scan code.
#pragma once

#include <cstdint>

namespace pc::keycodes {

constexpr int16_t k_ctrl_b = 2, k_ctrl_c = 3, k_ctrl_f = 6, k_backspace = 8, k_ctrl_h = 8, k_ctrl_k = 11;
constexpr int16_t k_enter = 13, k_ctrl_q = 17, k_ctrl_s = 19, k_ctrl_v = 22, k_ctrl_y = 25, k_esc = 27;
constexpr int16_t k_space = 32, k_plus = 43, k_minus = 45;
constexpr int16_t k_f1 = -59, k_f2 = -60, k_f3 = -61, k_f4 = -62, k_f5 = -63, k_f7 = -65, k_f9 = -67;
constexpr int16_t k_alt_h = -35;  // hides the editor's marks
constexpr int16_t k_home = -71, k_up = -72, k_pgup = -73, k_left = -75, k_right = -77;
constexpr int16_t k_end = -79, k_down = -80, k_pgdn = -81, k_del = -83;
constexpr int16_t k_ctrl_end = -117, k_ctrl_pgdn = -118, k_ctrl_home = -119, k_ctrl_pgup = -132;

}  // namespace pc::keycodes
