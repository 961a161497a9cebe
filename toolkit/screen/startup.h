// SPDX-License-Identifier: GPL-2.0-or-later
// The toolkit's start-up checks, graphics mode, the mouse-driver calls it owns,
// and the orderly end of the program.
#pragma once

#include <string>

namespace toolkit {

constexpr const char* error_file = "nodara.err";

// Runs the five start-up stages; a failed check ends the program with exit code 1.
void startup();

bool Is286Able();
void graphic();
void initkey();
void exitkey();
bool initmaus();
void mouse_cursor(bool show);

// A modal loop of its own (the help editor, a question box) shows the
// pointer while it waits and hides it afterwards, so it must start with the
// pointer hidden once: the driver's count stops at "shown", and a show made
// while it shows is lost. This hides it so for the loop's life and then
// gives the caller the pointer back as it was, shown or hidden.
class ModalPointer {
public:
    ModalPointer();
    ~ModalPointer();
    ModalPointer(const ModalPointer&) = delete;
    ModalPointer& operator=(const ModalPointer&) = delete;

private:
    int found_;
};

// The name of the editor's working copy of a text file: its name cut after
// the first point, with "edt" appended ("English.hlp" gives "English.edt").
std::string working_name(const std::string& name);

}  // namespace toolkit
