// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's editing keys and block commands. Every change goes through to
// the working file at once; the text file changes only when it is saved.
#include <algorithm>

#include "pc/graph.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/windows.h"

namespace toolkit::edit {

namespace {

void cut(std::string& s) {
    if (s.size() > edit_line_length) s.resize(edit_line_length);
}

// Pascal's Delete: nothing when the position lies behind the end.
void erase_at(std::string& s, size_t pos, size_t n) {
    if (pos < s.size()) s.erase(pos, n);
}

}  // namespace

bool Run::editing(int16_t key) {
    if (key >= 32 && key <= 254) type_char(static_cast<uint8_t>(key));
    else if (key == k_backspace) backspace();
    else if (key == k_del) del();
    else if (key == k_enter) enter();
    else if (key == k_ctrl_y) delete_line();
    else if (key == k_ctrl_b) bb = linpos();
    else if (key == k_ctrl_k) be = linpos() + 1;
    else if (key == k_alt_h) be = bb;
    else if (key == k_ctrl_c) copy_block(false);
    else if (key == k_ctrl_v) copy_block(true);
    else return false;
    if (key == k_ctrl_b || key == k_ctrl_k || key == k_alt_h) redraw = true;
    return true;
}

void Run::type_char(uint8_t ch) {
    mark_modified();
    std::string s = line_at(current());
    // A full line, or a cursor behind the last column, takes no more characters.
    if (s.size() >= edit_line_length || col > edit_line_length) return;
    insert_at_cursor(s, std::string(1, static_cast<char>(ch)));
    repaint_from(s, col);
    put_line(current(), s);
    ++col;
}

void Run::backspace() {
    mark_modified();
    std::string s = line_at(current());
    if (col > 1 && !s.empty()) {
        erase_at(s, col - 2, 1);
        repaint_from(s, col - 1);
        put_line(current(), s);
        --col;
        return;
    }
    if (col != 1 || current() == 1) return;
    // Join with the line above.
    std::string drop = s;
    int32_t line = current();
    if (line < count) wf.move(line, line - 1, count - line);
    std::string p = line_at(line - 1);
    col = static_cast<uint8_t>(p.size() + 1);
    p += drop;
    cut(p);
    put_line(line - 1, p);
    --count;
    if (row == 1) --top;
    else if (top > 0 && top > count - rows) --top;
    else --row;
    redraw = true;
}

void Run::del() {
    mark_modified();
    std::string s = line_at(current());
    if (s.empty()) return;
    erase_at(s, col - 1, 1);
    repaint_from(s, col);
    put_line(current(), s);
}

void Run::enter() {
    mark_modified();
    if (!room_for(count + 1)) return;
    int32_t line = current();
    std::string drop = line_at(line);
    wf.move(line - 1, line, count - line + 1);
    size_t at = std::min<size_t>(col - 1, drop.size());
    put_line(line, drop.substr(0, at));
    put_line(line + 1, drop.substr(at));
    col = 1;
    if (row < rows) ++row;
    else ++top;
    ++count;
    redraw = true;
    // The text has just outgrown the window: the scroll bar draws itself in full.
    if (count == rows + 1) wins.first = true;
}

void Run::delete_line() {
    mark_modified();
    int32_t line = current();
    if (line < count) wf.move(line, line - 1, count - line);
    --count;
    if (top > 0 && top > count - rows) --top;
    // Deleting the only line leaves the one empty line of an empty text.
    if (count == 0) put_line(++count, "");
    redraw = true;
}

// The lines and columns that the marks really span: a character at line L,
// column c is marked when begin < (L - 1) * 80 + c < end, so the last marked
// character stands at position end - 1. Lines behind the text hold nothing.
Run::Span Run::block_span() const {
    Span b;
    b.first = bb / 80 + 1;
    b.col = bb % 80 + 1;
    b.last = (be - 2) / 80 + 1;
    b.last_col = (be - 2) % 80 + 1;
    if (b.last > count) {
        b.last = count;
        b.last_col = 80;
    }
    b.chars = be - bb - 1;
    return b;
}

// Copy (Ctrl+C) and move (Ctrl+V) of the marked block to the cursor.
void Run::copy_block(bool move) {
    mark_modified();
    redraw = true;
    if (be < bb) return;  // an end before the begin: nothing changes
    int32_t length = be - bb, lines_before = count;
    Span b = block_span();
    // An empty block, or one behind the text, moves only the marks to the cursor.
    bool marks_set = false;
    if (length > 1 && b.first <= count) marks_set = move ? move_block(b) : copy_text(b);
    if (!marks_set) {
        bb = linpos();
        be = bb + length;
    }
    // The text has just outgrown the window: the scroll bar draws itself in full.
    if (lines_before <= rows && count > rows) wins.first = true;
}

// A one-line block goes to the cursor as a move takes it there; otherwise
// the lines the block touches are inserted whole before the current line.
// True when the marks are to stay where they are.
bool Run::copy_text(const Span& b) {
    int32_t n = b.last - b.first + 1, line = current();
    if (n == 1) {
        Placed placed = put_characters(characters(line_at(b.first), b), b.chars);
        if (placed != Placed::no_room) mark_placed(placed, b.chars);
        return true;
    }
    if (!room_for(count + n)) return true;
    wf.move(line - 1, line - 1 + n, count - line + 1);
    int32_t from = b.first >= line ? b.first + n : b.first;
    wf.move(from - 1, line - 1, n);
    count += n;
    return false;
}

// A move leaves exactly the marked text at the cursor and takes it from its
// old place; the marks then cover it at its new place.
bool Run::move_block(const Span& b) {
    if (b.first == b.last) return move_characters(b);
    int32_t line = current(), n = b.last - b.first + 1;
    if (b.first < line && line <= b.last) return true;  // into itself: the text stays as it is
    if (!room_for(count + n)) return true;
    wf.move(line - 1, line - 1 + n, count - line + 1);
    int32_t from = b.first >= line ? b.first + n : b.first, to = from + n - 1;
    wf.move(from - 1, line - 1, n);
    count += n;
    // The copies keep only what is marked ...
    std::string head = line_at(line), tail = line_at(line + n - 1);
    head.erase(0, std::min<size_t>(b.col - 1, head.size()));
    if (tail.size() > static_cast<size_t>(b.last_col)) tail.resize(b.last_col);
    put_line(line, head);
    put_line(line + n - 1, tail);
    // ... and the old place keeps what is not: its first and last line, trimmed.
    std::string first = line_at(from), last = line_at(to);
    erase_at(first, static_cast<size_t>(b.col - 1), std::string::npos);
    erase_at(last, 0, static_cast<size_t>(b.last_col));
    put_line(from, first);
    put_line(to, last);
    if (n > 2) {
        wf.move(to - 1, from, count - to + 1);
        count -= n - 2;
        if (from < line) cursor_to_line(line - (n - 2));
    }
    bb = (current() - 1) * 80;
    be = (current() + n - 2) * 80 + b.last_col + 1;
    return true;
}

// A one-line block: out of its old place and to the cursor, so that no
// character is cut off.
bool Run::move_characters(const Span& b) {
    int32_t line = current();
    std::string f = line_at(b.first);
    std::string piece = characters(f, b);
    erase_at(f, static_cast<size_t>(b.col - 1), static_cast<size_t>(b.chars));
    if (b.first == line) {
        // Out of its own line first; the cursor keeps its place in what is
        // left, where the characters always fit again.
        if (col >= b.col + b.chars) col = static_cast<uint8_t>(col - b.chars);
        else if (col > b.col) col = static_cast<uint8_t>(b.col);
        insert_at_cursor(f, piece);
        put_line(line, f);
        mark_placed(Placed::in_line, b.chars);
        return true;
    }
    Placed placed = put_characters(piece, b.chars);
    if (placed == Placed::no_room) return true;
    put_line(placed == Placed::own_line && b.first > line ? b.first + 1 : b.first, f);
    mark_placed(placed, b.chars);
    return true;
}

std::string Run::characters(const std::string& f, const Span& b) {
    auto from = static_cast<size_t>(b.col - 1);
    return from < f.size() ? f.substr(from, static_cast<size_t>(b.chars)) : "";
}

// Into the current line where the block fits whole, blanks filling up to a
// cursor beyond its end; otherwise on a line of its own before it. The block
// counts as its marked columns and one more, as the in-line copy always
// counted it: a whole marked line never goes into another line.
Run::Placed Run::put_characters(const std::string& piece, int32_t marked) {
    int32_t line = current();
    std::string s = line_at(line);
    if (std::max<size_t>(s.size(), col - 1) + static_cast<size_t>(marked) + 1 <= edit_line_length) {
        insert_at_cursor(s, piece);
        put_line(line, s);
        return Placed::in_line;
    }
    if (!room_for(count + 1)) return Placed::no_room;
    wf.move(line - 1, line, count - line + 1);
    ++count;
    put_line(line, piece);
    return Placed::own_line;
}

// The marks cover the characters at their new place: at the cursor, or at
// the start of their own line.
void Run::mark_placed(Placed placed, int32_t chars) {
    bb = placed == Placed::own_line ? (current() - 1) * 80 : linpos();
    be = bb + chars + 1;
}

// Every insertion into a line: blanks up to a cursor beyond its end, the
// line cut to 80 characters.
void Run::insert_at_cursor(std::string& s, const std::string& piece) {
    if (col > s.size() + 1) s.append(col - 1 - s.size(), ' ');
    s.insert(col - 1, piece);
    cut(s);
}

// Puts the cursor on a line above it, keeping its window row where it can.
void Run::cursor_to_line(int32_t line) {
    if (line > top) {
        row = static_cast<uint16_t>(line - top);
    } else {
        top = static_cast<int16_t>(line - 1);
        row = 1;
    }
}

}  // namespace toolkit::edit
