// SPDX-License-Identifier: GPL-2.0-or-later
// The text editor: plain text files of lines up to 80 characters, shown in a
// window of its own with a scroll bar, a status bar and the commands print,
// save, find and exit. The text lives in a working file of fixed records on
// disk, never in memory as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

namespace edit {
struct Run;
}

constexpr size_t edit_line_length = 80;  // characters of one text line
constexpr int edit_record_size = 81;     // a length byte and the characters

// The editor's toolkit globals that outlive one editor run.
struct EditorState {
    std::string basedir;                 // directory prefix of the help file; empty: the current directory
    std::string filename;                // the name of the last completed save
    std::string search;                  // Find's text, offered again by the next Find
    bool dropbool = false;               // scratch flag that help hands to editfile as `saved`
    std::vector<std::string> cut_texts;  // working files kept for reuse whose text lost the ends of long lines
    edit::Run* open_run = nullptr;       // the innermost run open now, which the program's end asks about
};

extern EditorState& editor;

// Edits the text file dir + name in a window at screen (x, y) showing `rows`
// text rows. `line` and `col` give the cursor's first place and return its
// last one; `saved` becomes true with the first completed save. Returns at
// once, drawing nothing, when the text file cannot be read.
void editfile(uint16_t x, uint16_t y, uint8_t rows, bool& saved, const std::string& title, const std::string& dir,
              const std::string& name, uint16_t& line, uint8_t& col);

}  // namespace toolkit
