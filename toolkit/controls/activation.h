// SPDX-License-Identifier: GPL-2.0-or-later
// The activation codes the program answers by name: what a button puts in
// `cfg.act` when it is chosen, activation_code of its caption.
#pragma once

#include <cstdint>

namespace toolkit {

constexpr int16_t act_cancel = 99;      // "Cancel"
constexpr int16_t act_new_game = 110;   // "New game"
constexpr int16_t act_ok = 111;         // "Ok"
constexpr int16_t act_quit_game = 113;  // "Quit game"
// An input field left with Enter (as the key's code).
constexpr int16_t act_enter = 13;

}  // namespace toolkit
