// SPDX-License-Identifier: GPL-2.0-or-later
// What the toolkit's procedures and the application share: the settings (the
// colour scheme, the printer, the switches the application may change at any
// time) and the run-time state of the dialogs and the menu bar (the
// activation code `act`, the bar's current entry and position).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace toolkit {

struct SharedState {
    bool pmode = false;       // protected mode: only the wording of the memory message
    uint8_t cwindow = 7;      // window body, button faces; paper for the 24-pin hardcopy
    uint8_t cframe = 0;       // outlines, check-box captions, the closing animation
    uint8_t cshadow = 0;      // window shadows
    uint8_t cedge1 = 15;      // light edge; the dot of the closing animation
    uint8_t cedge2 = 8;       // dark edge; captions of group frames
    uint8_t cmenu = 7;        // menu bar and pull-down background
    uint8_t cmenucur = 0;     // highlight bar of the current entry
    uint8_t csmenu = 0;       // active entries, button captions
    uint8_t csmenup = 8;      // passive entries
    uint8_t csmenucur = 7;    // highlighted active entry
    uint8_t csmenucurp = 7;   // highlighted passive entry
    uint8_t cinp = 15;        // input field background
    uint8_t cinpcur = 0;      // input field caret
    uint8_t csinp = 0;        // input field text
    uint8_t cscomand = 4;     // emphasised text
    uint8_t csheader = 3;     // editor header text
    uint8_t printertype = 4;  // printer model of the hardcopy
    uint8_t printerport = 1;  // 1 to 5, into printerstr
    std::array<std::string, 6> printerstr{"", "LPT1", "LPT2", "LPT3", "COM1", "COM2"};
    bool sleepenable = true;                 // the idle blanker may start
    bool faststartc = false;                 // bye skips its closing animation
    bool shadowc = true;                     // windows get a shadow
    bool recur = true;                       // guard against re-entering the global hot keys
    uint8_t nmen = 8, pmen = 1, oldpme = 1;  // menu bar state
    int16_t xmen = -40;                      // horizontal offset of the menu-bar entries
    int16_t act = 0;                         // activation code shared by dialog buttons
    uint8_t maxedit = 17;                    // rows of the help viewer's editor
    std::string helpfile = "English.hlp";    // at most 20 characters
    std::string space = std::string(255, ' ');
};

extern SharedState& cfg;

// The toolkit's palette: colour i shows palette value p[i]. Only entry 6
// differs from the power-on palette (dark yellow instead of brown).
constexpr std::array<uint8_t, 16> toolkit_palette{0, 1, 2, 3, 4, 5, 6, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace toolkit
