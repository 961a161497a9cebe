// Inside the editor: the working file of 81-byte records and the state of one
// editor run, shared by the display, the editing keys and the commands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace toolkit::edit {

// Reads one line of a text file (ended by LF or CR LF, or by the end of the
// file), keeping its first `max` characters and skipping the rest. False when
// the file has no more lines.
bool read_text_line(std::FILE* f, std::string& s, size_t max);

// The working file: record n (from 0) holds text line n + 1. Every call works
// on single records by number; a failure is remembered in failed().
class WorkFile {
public:
    WorkFile() = default;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() { close(); }

    // An existing file of whole records, opened for reading and writing.
    bool reuse(const std::string& path);
    // A new empty file, replacing any file of that name.
    bool create(const std::string& path);
    int32_t records() const { return records_; }

    std::string read(int32_t index);
    void write(int32_t index, const std::string& line);
    // Copies n records from index `from` to index `to`, as memmove does, in
    // chunks of a fixed size, so that memory never grows with the text.
    void move(int32_t from, int32_t to, int32_t n);
    // Pushes written records out to the file.
    void flush();
    // Cuts the file after n records, dropping stale ones behind the text.
    void shorten(int32_t n);
    void close();

    bool failed() const { return failed_; }

private:
    bool seek(int32_t index, bool writing);
    std::FILE* file_ = nullptr;
    std::string path_;
    int32_t records_ = 0;
    int32_t next_ = -1;     // record that the file position stands on; -1 unknown
    bool writing_ = false;  // the last transfer was a write
    bool failed_ = false;
};

// One run of the editor.
struct Run {
    Run(uint8_t rows, bool& saved, const std::string& dir, const std::string& name);

    // parameters and names
    int rows;
    bool& saved;
    std::string dir;
    std::string name;     // current file name: the name parameter, then the last save's
    std::string working;  // the working file's name, fixed for the run
    WorkFile wf;

    // the state of one run
    int32_t count = 0;    // line count
    int16_t top = 0;      // lines above the window
    uint16_t row = 1;     // window row of the cursor
    uint8_t col = 1;      // cursor column, 1 to 81
    int32_t bb = 1, be = 1;  // block begin and end, linear positions
    bool modified = false;
    bool redraw = true;
    bool done = false;    // the exit command was taken, or a file failed

    // geometry
    int bar_y() const { return 10 * rows + 28; }
    int status_y() const { return 10 * rows + 32; }
    int32_t current() const { return top + row; }
    int32_t linpos() const { return (current() - 1) * 80 + (col - 1); }
    bool in_block(int32_t line, int c) const;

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
    void copy_block(bool move);
    void remove_block(int32_t n, int32_t k);

    // commands (editor.cpp and editcommands.cpp)
    void exit_command();
    void print();
    void save();
    void find();
    bool write_text(const std::string& path);
    bool search_from_cursor();
};

void small_font();
void default_font();
// Waits for the next event as every dialog does: a poll that reports one, or the left button held.
void wait_event();

}  // namespace toolkit::edit
