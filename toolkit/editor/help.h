// SPDX-License-Identifier: GPL-2.0-or-later
// The help viewer: the help file opened in the text editor at the heading of
// a topic. The menus call it on F1, the game's Help menu without a topic.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// Opens basedir + helpfile in the editor at the first line that has the
// topic, in capitals, starting in one of its first six columns; at line 1
// when no line has it. Does nothing when the help file cannot be read.
void help(const std::string& topic);

// Puts help on F1 of the menu bar and the pull-down menus.
void install_help();

// The heading of a topic: its line (1-based) and column in the help file,
// or line 1 and column 1 when none is found. False when the file cannot be read.
struct HelpPlace {
    uint16_t line = 1;
    uint8_t col = 1;
};
bool find_topic(const std::string& topic, HelpPlace& place);

}  // namespace toolkit
