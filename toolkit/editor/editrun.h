// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the editor: the working file of 81-byte records and the state of one
// editor run, shared by the display, the editing keys and the commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/recordfile.h"
#include "toolkit/editor/editor.h"

namespace toolkit::edit {

// The most lines a text is loaded with: the window's top line and the scroll
// bar count in 16 bits. Editing may add a window's rows more, so that the
// top line of the last page still counts in 16 bits.
constexpr int32_t max_lines = 32767;
// A text file larger than this is refused before anything is read.
constexpr std::size_t max_text_bytes = std::size_t{16} << 20;

// Reads the lines of a text file in large blocks: LF or CR LF ends a line,
// a CR elsewhere is a character, a CR at the very end is dropped. Keeps the
// first `max` characters of a line and streams past the rest; reads at most
// `limit` bytes in all, so a file that grows while it is read still ends.
class TextReader {
public:
    TextReader(std::FILE* f, std::size_t limit) : file_(f), left_(limit) {}
    // False when the file has no more lines.
    bool next(std::string& s, std::size_t max);
    bool failed() const { return failed_; }

private:
    bool fill();
    std::FILE* file_;
    std::size_t left_;
    std::array<char, 65536> buffer_;
    std::size_t at_ = 0, end_ = 0;
    bool failed_ = false;
};

// The working file: record n (from 0) holds text line n + 1. Every call works
// on single records by number, or on runs of them in one transfer; a failure
// is remembered in failed() until it is reported.
class WorkFile {
public:
    WorkFile() = default;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() { close(); }

    // A working file left by an earlier run: a regular file (not a link) of
    // whole records, at least one, opened for reading and writing. The
    // caller claims it first.
    bool reuse(const std::string& path);
    // A new empty file, built under a temporary name beside path until
    // finish() gives it its name: a file cut off by a kill while it is built
    // never stands under path, where reuse() would take it for a whole text.
    // Old files of both names are removed first and the new one created
    // exclusively, so it is never someone else's file reached through a link.
    // The file is claimed (pc/files.h) for this copy of the program;
    // false, with elsewhere() set, when another copy holds either name.
    bool build(const std::string& path);
    bool elsewhere() const { return elsewhere_; }
    // Puts the built file on the disk and gives it its name. False, the file
    // still under its temporary name, when that fails.
    bool finish();
    // Closes the file and removes it when this object made it.
    void abandon();
    int32_t records() const { return records_; }

    std::string read(int32_t index);
    // n records from index on, in one transfer.
    std::vector<std::string> read_run(int32_t index, int32_t n);
    void write(int32_t index, const std::string& line);
    // Appends a record through a large buffer, for loading; flush() writes it out.
    void append(const std::string& line);
    // Copies n records from index `from` to index `to`, as memmove does, in
    // chunks of a fixed size, so that memory never grows with the text.
    void move(int32_t from, int32_t to, int32_t n);
    // Makes the file hold at least n records, growing it with empty ones.
    // False when it cannot grow (the disk is full): the file stays as it was.
    bool room_for(int32_t n);
    // Writes out the records still buffered.
    void flush();
    // Cuts the file after n records, dropping stale ones behind the text.
    void shorten(int32_t n);
    void close();

    bool failed() const { return failed_; }
    // The failure was reported; the file goes on being used.
    void clear_failure() { failed_ = false; }

private:
    pc::RecordFile file_{edit_record_size};
    std::string name_;  // what the file stands under now, when this object made it
    std::string path_;  // the name a built file gets when it is finished
    int32_t records_ = 0;
    std::vector<char> pending_;  // appended records not yet written
    bool failed_ = false;
    bool elsewhere_ = false;  // another copy holds the file
};

// One run of the editor.
struct Run {
    Run(uint8_t rows, bool& saved, const std::string& dir, const std::string& name);

    // parameters and names
    int rows;
    bool& saved;
    std::string dir;
    std::string name;     // current file name: the name parameter, then the last save's
    std::string loaded;   // the name parameter: the file the text came from
    std::string working;  // the working file's name, fixed for the run
    WorkFile wf;

    // the state of one run
    int32_t count = 0;       // line count
    int16_t top = 0;         // lines above the window
    uint16_t row = 1;        // window row of the cursor
    uint8_t col = 1;         // cursor column, 1 to 81
    int32_t bb = 1, be = 1;  // block begin and end, linear positions
    bool modified = false;
    bool partial = false;    // the text holds only the first lines of its file
    bool lines_cut = false;  // lines of its file over 80 characters lost their ends
    bool redraw = true;
    bool done = false;  // the exit command was taken, or a file failed

    // geometry
    int bar_y() const { return 10 * rows + 28; }
    int status_y() const { return 10 * rows + 32; }
    int32_t current() const { return top + row; }
    int32_t linpos() const { return (current() - 1) * 80 + (col - 1); }
    bool in_block(int32_t line, int c) const;
    bool block_in_line(int32_t line) const;  // some character of the line may be marked

    // records by line number (1-based)
    std::string line_at(int32_t line) { return wf.read(line - 1); }
    void put_line(int32_t line, const std::string& s) { wf.write(line - 1, s); }

    // display (editor.cpp)
    void place(int32_t wanted);
    void keep_cursor_on_text();
    void draw_text();
    void draw_status();
    void draw_cursor(bool shown);
    void repaint_from(const std::string& s, int c);
    void mark_modified();
    void erase_marker();
    void movement(int16_t key);
    void click();

    // editing keys and blocks (editkeys.cpp)
    bool editing(int16_t key);
    void type_char(uint8_t ch);
    void backspace();
    void del();
    void enter();
    void delete_line();
    struct Span {
        int32_t first, col;      // the first marked character's line and column
        int32_t last, last_col;  // the last one's
        int32_t chars;           // characters of a one-line block
    };
    Span block_span() const;
    void copy_block(bool move);
    bool copy_text(const Span& b);
    bool move_block(const Span& b);
    bool move_characters(const Span& b);
    static std::string characters(const std::string& f, const Span& b);
    enum class Placed { in_line, own_line, no_room };
    Placed put_characters(const std::string& piece, int32_t marked);
    void mark_placed(Placed placed, int32_t chars);
    void insert_at_cursor(std::string& s, const std::string& piece);
    void cursor_to_line(int32_t line);

    // messages and limits (editor.cpp): every box that tells the user something
    void message(const std::string& text);
    std::string kept_message() const;
    bool room_for(int32_t lines);

    // commands (editor.cpp and editcommands.cpp)
    void exit_command();
    bool may_leave();
    void print();
    void save();
    void find();
    std::string write_text(const std::string& typed);
    bool search_from_cursor();
};

void small_font();
void default_font();

}  // namespace toolkit::edit
