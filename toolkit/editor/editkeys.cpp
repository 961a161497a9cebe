// The editor's editing keys and block commands. Every change goes through to
// the working file at once; the text file changes only when it is saved.
#include <algorithm>

#include "platform/graph.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"
#include "toolkit/screen/windows.h"

namespace toolkit::edit {

namespace {

constexpr int16_t key_backspace = 8, key_enter = 13, key_ctrl_y = 25, key_ctrl_b = 2, key_ctrl_k = 11;
constexpr int16_t key_ctrl_c = 3, key_ctrl_v = 22, key_del = -83, key_hide = -35;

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
    else if (key == key_backspace) backspace();
    else if (key == key_del) del();
    else if (key == key_enter) enter();
    else if (key == key_ctrl_y) delete_line();
    else if (key == key_ctrl_b) bb = linpos();
    else if (key == key_ctrl_k) be = linpos() + 1;
    else if (key == key_hide) be = bb;
    else if (key == key_ctrl_c) copy_block(false);
    else if (key == key_ctrl_v) copy_block(true);
    else return false;
    if (key == key_ctrl_b || key == key_ctrl_k || key == key_hide) redraw = true;
    return true;
}

void Run::type_char(uint8_t ch) {
    mark_modified();
    std::string s = line_at(current());
    // A full line, or a cursor behind the last column, takes no more characters.
    if (s.size() >= edit_line_length || col > edit_line_length) return;
    if (col > s.size() + 1) s.append(col - 1 - s.size(), ' ');
    s.insert(s.begin() + (col - 1), static_cast<char>(ch));
    cut(s);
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

// Copy (Ctrl+C) and move (Ctrl+V) of the marked block to the cursor.
void Run::copy_block(bool move) {
    mark_modified();
    redraw = true;
    int32_t first = bb / 80 + 1;
    int32_t n = be / 80 - bb / 80 + 1;
    int32_t k = be - bb - 1;
    // An empty block, an end before the begin, or marks behind the text: nothing to do.
    if (be - bb <= 1 || n < 1 || first > count) return;
    n = std::min(n, count - first + 1);
    int32_t line = current();
    std::string s = line_at(line);
    std::string f = line_at(first);
    if (n == 1 && s.size() + (be - bb) <= edit_line_length) {
        size_t from = static_cast<size_t>(bb % 80);
        std::string piece = from < f.size() ? f.substr(from, k) : "";
        if (col > s.size() + 1) s.append(col - 1 - s.size(), ' ');
        s.insert(std::min<size_t>(col - 1, s.size()), piece);
        cut(s);
        put_line(line, s);
    } else {
        for (int32_t i = 0; i < n; ++i) put_line(count + 1 + i, s);  // placeholders
        wf.move(line - 1, line - 1 + n, count - line + 1);
        if (first > line) {
            bb += 80 * n;
            be += 80 * n;
            first += n;
        }
        wf.move(first - 1, line - 1, n);
        count += n;
    }
    if (move) remove_block(n, k);
    int32_t length = be - bb;
    bb = linpos();
    be = bb + length;
}

// The marked characters leave their old place after a move.
void Run::remove_block(int32_t n, int32_t k) {
    int32_t first = bb / 80 + 1;
    if (n == 1) {
        std::string t = line_at(first);
        if (first == current()) {
            if (col > bb % 80 + 1) col = static_cast<uint8_t>(std::max<int32_t>(1, col - k));
            else {
                bb += k;
                be += k;
            }
        }
        erase_at(t, static_cast<size_t>(bb % 80), static_cast<size_t>(k));
        put_line(first, t);
        return;
    }
    std::string t = line_at(first);
    erase_at(t, static_cast<size_t>(bb % 80), std::string::npos);
    put_line(first, t);
    int32_t last = be / 80 + 1;
    if (last <= count) {
        std::string u = line_at(last);
        erase_at(u, 0, static_cast<size_t>(std::max<int32_t>(0, be % 80 - 1)));
        put_line(last, u);
    }
    if (n > 2) {
        // Records first + n - 2 onwards move up over the n - 2 lines between.
        wf.move(first + n - 2, first, count - (first + n - 2));
        count -= n - 2;
    }
}

}  // namespace toolkit::edit
