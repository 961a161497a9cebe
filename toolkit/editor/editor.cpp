// SPDX-License-Identifier: GPL-2.0-or-later
// The text editor's run: opening and loading, the window and its drawing,
// cursor movement and scrolling, the event loop, the exit command, leaving.
#include "toolkit/editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/keyboard.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/controls/slider.h"
#include "toolkit/editor/editrun.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit::edit {

using namespace pc;

namespace {

constexpr uint8_t no_background = 16;
constexpr int16_t act_print = 112, act_save = 115, act_find = 102, act_exit = 101;

bool is_help_text(const std::string& name) { return name.find(".hlp") != std::string::npos; }

}  // namespace

void small_font() { settextstyle(pc::small_font, 0, 0); }
void default_font() { settextstyle(pc::default_font, 0, 0); }

Run::Run(uint8_t rows_, bool& saved_, const std::string& dir_, const std::string& name_)
    : rows(rows_), saved(saved_), dir(dir_), name(name_), loaded(name_), working(working_name(name_)) {}

bool Run::in_block(int32_t line, int c) const {
    int32_t p = (line - 1) * 80 + c;
    return bb < p && p < be;
}

bool Run::block_in_line(int32_t line) const {
    int32_t first = (line - 1) * 80 + 1, last = line * 80;
    return bb < last && first < be && be - bb > 1;
}

// The positioning rule: the wanted line on the first row when enough lines
// follow it, otherwise the last page with the cursor on that line.
void Run::place(int32_t wanted) {
    if (count > rows) {
        if (count - wanted > rows - 2) {
            top = static_cast<int16_t>(wanted - 1);
            row = 1;
        } else {
            top = static_cast<int16_t>(count - rows);
            row = static_cast<uint16_t>(wanted - top);
        }
    } else {
        row = static_cast<uint16_t>(wanted);
    }
}

// After the text got shorter the cursor may stand below its end: it goes to
// the last line, so that no key ever works on a record behind the text.
void Run::keep_cursor_on_text() {
    if (current() <= count) return;
    if (count <= top) top = static_cast<int16_t>(std::max(0, count - rows));
    row = static_cast<uint16_t>(count - top);
    redraw = true;
}

void Run::draw_text() {
    setfillstyle(solid_fill, cfg.cwindow);
    bar(10, 22, 490, 10 * rows + 27);
    // One sequential read of the visible records.
    std::vector<std::string> shown = wf.read_run(top, std::min<int32_t>(count - top, rows));
    for (int r = 1; r <= static_cast<int>(shown.size()); ++r) {
        int32_t line = top + r;
        const std::string& s = shown[r - 1];
        setcolor(cfg.cframe);
        if (!block_in_line(line)) {
            outtextgrid(6 * 1 + 4, 10 * r + 12, s, 6);
            continue;
        }
        for (int c = 1; c <= static_cast<int>(s.size()); ++c) {
            if (in_block(line, c)) {
                setfillstyle(solid_fill, cfg.csheader);
                bar(6 * c + 4, 10 * r + 15, 6 * c + 9, 10 * r + 23);
            }
            setcolor(cfg.cframe);
            outtextxy(6 * c + 4, 10 * r + 12, std::string_view(&s[c - 1], 1));
        }
    }
}

void Run::draw_status() {
    outstr(40, status_y(), "   ", cfg.cscomand, cfg.cwindow);
    outstr(94, status_y(), "  ", cfg.cscomand, cfg.cwindow);
    outint(40, status_y(), current(), 3, cfg.cscomand, cfg.cwindow);
    outint(94, status_y(), col, 2, cfg.cscomand, cfg.cwindow);
}

void Run::draw_cursor(bool shown) {
    setcolor(shown ? cfg.cscomand : cfg.cwindow);
    outtextxy(6 * col + 4, 10 * row + 14, "_");
}

void Run::repaint_from(const std::string& s, int c) {
    int x = 6 * c + 4;
    if (x > 490) return;  // the cursor stands behind the last column
    setfillstyle(solid_fill, cfg.cwindow);
    bar(x, 10 * row + 14, 490, 10 * row + 23);
    setcolor(cfg.cframe);
    if (c <= static_cast<int>(s.size())) outtextgrid(x, 10 * row + 12, std::string_view(s).substr(c - 1), 6);
}

void Run::mark_modified() {
    outstr(130, status_y(), "*", cfg.cscomand, no_background);
    modified = true;
}

void Run::erase_marker() { outstr(130, status_y(), "*", cfg.cwindow, no_background); }

void Run::movement(int16_t key) {
    auto line_end = [this] { return static_cast<uint8_t>(std::min<size_t>(line_at(current()).size() + 1, 80)); };
    switch (key) {
    case k_pgup:
        if (count > rows && top > 0) {
            top = static_cast<int16_t>(top < rows ? 0 : top - rows);
            redraw = true;
        } else {
            row = 1;
        }
        break;
    case k_pgdn:
        if (count > rows && top < count - rows) {
            if (top > count - 2 * rows) {
                top = static_cast<int16_t>(count - rows);
                row = static_cast<uint16_t>(rows);
            } else {
                top = static_cast<int16_t>(top + rows);
            }
            redraw = true;
        } else {
            row = static_cast<uint16_t>(count - top);
        }
        break;
    case k_ctrl_pgup:
        if (count > rows && top > 0) {
            top = 0;
            redraw = true;
        }
        row = 1;
        col = 1;
        break;
    case k_ctrl_pgdn:
        if (count > rows && top < count - rows) {
            top = static_cast<int16_t>(count - rows);
            redraw = true;
            row = static_cast<uint16_t>(rows);
        } else {
            row = static_cast<uint16_t>(count - top);
        }
        col = line_end();
        break;
    case k_left:
        if (col > 1) {
            --col;
        } else if (row > 1) {
            col = 80;
            --row;
        }
        break;
    case k_right:
        if (col < 80) {
            ++col;
        } else if (row < rows && current() < count) {
            col = 1;
            ++row;
        }
        break;
    case k_up:
        if (row > 1) {
            --row;
        } else if (top > 0) {
            --top;
            redraw = true;
        }
        break;
    case k_down:
        if (row < count) {
            if (row < rows) {
                ++row;
            } else if (top < count - rows) {
                ++top;
                redraw = true;
            }
        }
        break;
    case k_home: col = 1; break;
    case k_end: col = line_end(); break;
    case k_ctrl_home: row = 1; break;
    case k_ctrl_end: row = static_cast<uint16_t>(count > rows ? rows : count); break;
    default: break;
    }
}

// A left press in the text area puts the cursor under the pointer; below the
// last line only the column follows it.
void Run::click() {
    int mx = in.mousex, my = in.mousey;
    if (!(6 < mx && mx < 486 && 20 < my && my < 10 * rows + 20)) return;
    col = static_cast<uint8_t>((mx - 1) / 6);
    int r = std::max(1, (my - 16) / 10);
    if (top + r <= count) row = static_cast<uint16_t>(r);
}

void Run::exit_command() {
    if (may_leave()) done = true;
}

// Unsaved edits are left only after "Abandon Edits" is answered with "Ok";
// "Cancel" or Esc goes on editing as if nothing had happened.
bool Run::may_leave() {
    if (!modified) return true;
    bool stay = cancel(143, 5 * rows - 10, "Abandon Edits");
    small_font();  // the box changed the font
    // The box leaves its own code and key: no command may be taken again from them.
    in.key = ev_none;
    cfg.act = ev_none;
    return !stay;
}

// Every box the editor tells something in: the message in its title bar and
// an "Ok" button. The narrowest box stands where Find's "String not found"
// always stood; a wider one is centred over the text.
void Run::message(const std::string& text) {
    std::string shown = text.substr(0, 58);
    int w = std::max(170, 8 * static_cast<int>(shown.size()) + 24);
    default_font();
    savewindow(std::min(160, (520 - w) / 2), 5 * rows - 10, w, 70, true);
    winframe(shown, 3);
    getescape2(w / 2 - 40, 30);
    restorewindow();
    small_font();
    in.key = ev_none;  // the key that closed the box is no command of the editor
    cfg.act = ev_none;
}

std::string Run::kept_message() const { return "Disk full - edits kept in " + working; }

// The text may grow to `lines` lines only while the window's top line still
// counts in 16 bits, and when the working file can take them; otherwise the
// user is told and nothing changes.
bool Run::room_for(int32_t lines) {
    if (lines > max_lines + rows) {
        message("Text full - " + std::to_string(max_lines + rows) + " lines");
        return false;
    }
    if (wf.room_for(lines)) return true;
    wf.clear_failure();
    message(kept_message());
    return false;
}

namespace {

enum class Loaded { ok, cut, no_working_file, elsewhere, unreadable, disk_full };

// Opening steps 1 to 7 on an opened text file: the working file reused for a
// help text, otherwise loaded line by line, at most max_lines of them. An
// empty text offers one empty line, so that every key has a record to work on.
// The working file belongs to one copy of the program at a time: one that
// another copy holds is neither reused nor replaced.
Loaded load(Run& e, std::FILE* text) {
    pc::Claim claim = pc::claim_file(e.working);
    if (claim == pc::Claim::elsewhere) return Loaded::elsewhere;
    auto& cut_texts = editor.cut_texts;
    const bool known_cut = std::find(cut_texts.begin(), cut_texts.end(), e.working) != cut_texts.end();
    if (is_help_text(e.name) && claim == pc::Claim::taken && e.wf.reuse(e.working)) {
        e.lines_cut = known_cut;  // the reused records are still the cut lines
        // As many lines as edits may have left in it.
        e.count = std::min(e.wf.records(), max_lines + e.rows);
        return e.wf.records() > e.count ? Loaded::cut : Loaded::ok;
    }
    if (known_cut) std::erase(cut_texts, e.working);
    if (!e.wf.build(e.working)) return e.wf.elsewhere() ? Loaded::elsewhere : Loaded::no_working_file;
    TextReader reader(text, max_text_bytes);
    std::string s;
    bool more = false;
    // One character more than a line holds tells a line that is cut.
    while (!e.wf.failed() && (more = reader.next(s, edit_line_length + 1)) && e.count < max_lines) {
        if (s.size() > edit_line_length) {
            s.resize(edit_line_length);
            e.lines_cut = true;
        }
        e.wf.append(s);
        ++e.count;
        pc::stop_point(pc::StopPoint::record_appended);
    }
    if (reader.failed()) return Loaded::unreadable;
    if (e.count == 0) {
        e.wf.append("");
        ++e.count;
    }
    if (!e.wf.finish()) return Loaded::disk_full;
    if (e.lines_cut && is_help_text(e.name)) cut_texts.push_back(e.working);
    return more ? Loaded::cut : Loaded::ok;
}

void open_window(const Run& e, uint16_t x, uint16_t y, const std::string& title) {
    activewindow(0);
    savewindow(x, y, 520, 10 * e.rows + 60, true);
    winframe(title, 3);
    framedn(4, e.bar_y(), 504, 20);
    small_font();
    outstr(200, 10 * (e.rows / 2) + 20, "loading ...", cfg.cscomand, no_background);
}

void draw_status_frame(const Run& e) {
    outstr(14, e.status_y(), "line      col ", cfg.cedge2, no_background);
    boxdn(38, 10 * e.rows + 33, 26, 11);
    boxdn(90, 10 * e.rows + 33, 26, 11);
}

void close_window() {
    default_font();
    mouse_cursor(false);
    restorewindow();
    mouse_cursor(true);
    activewindow(wins.pwin);
}

void buttons(Run& e) {
    buttonact(271, e.bar_y(), 60, 20, "print", cfg.act);
    buttonact(330, e.bar_y(), 60, 20, "save", cfg.act);
    buttonact(389, e.bar_y(), 60, 20, "find", cfg.act);
    buttonact(448, e.bar_y(), 60, 20, "exit", cfg.act);
}

// Ctrl+K takes the next event in its place, Ctrl+H turned into the hide
// command. The release of the K key is no event of its own here.
void ctrl_k_prefix() {
    if (in.key != k_ctrl_k) return;
    do {
        while (!pressed()) {}
    } while (in.key == ev_key_release);
    if (in.key == k_ctrl_h) in.key = k_alt_h;
}

void act_on_key(Run& e) {
    int16_t key = in.key;
    if (key == ev_left_press) e.click();
    else if (!e.editing(key)) e.movement(key);
}

void commands(Run& e) {
    int16_t key = in.key;
    if (cfg.act == act_exit || key == k_esc) e.exit_command();
    if (e.done) return;
    if (cfg.act == act_print) e.print();
    if (cfg.act == act_save || key == k_f2) e.save();
    if (cfg.act == act_find || key == k_ctrl_f || key == k_f7) e.find();
}

void one_pass(Run& e) {
    buttons(e);
    small_font();  // a button that drew itself chose the default font
    ctrl_k_prefix();
    act_on_key(e);
    e.keep_cursor_on_text();
    e.wf.flush();  // every change reaches the working file at once
    // The window and the working file stay: the user can still save elsewhere.
    if (e.wf.failed()) {
        e.wf.clear_failure();
        e.message(e.kept_message());
    }
    commands(e);
    if (e.done) return;
    if (slider(493, 22, 15, 10 * e.rows + 6, e.top, static_cast<uint16_t>(e.rows), static_cast<uint16_t>(e.count), 3))
        e.redraw = true;
    wins.first = false;
    small_font();
    if (e.redraw) {
        e.draw_text();
        e.redraw = false;
    }
    e.draw_status();
    e.draw_cursor(true);
    mouse_cursor(true);
    wins.first = false;
    wait_event();
    mouse_cursor(false);
    small_font();  // a hot key's dialog may have changed the font while we waited
    e.draw_cursor(false);
}

// ---- the program ending while the editor is open ----

// Closing the window with unsaved edits asks the exit command's question first.
bool close_with_question() { return editor.open_run->may_leave(); }

// An end from outside keeps a working file with unsaved edits, whole, for
// the next opening to reuse; one without them goes as it would at the end.
void keep_working_file() {
    Run& e = *editor.open_run;
    // A write that failed changed nothing of the text: the records hold every edit.
    const bool keep = e.modified;
    if (keep) e.wf.shorten(e.count);
    e.wf.close();
    if (keep) keep_file(e.working);
    else erase_file(e.working);
}

bool has_unsaved_edits() { return editor.open_run->modified; }

// The run is the one the program's end asks about while it lives.
class OpenRun {
public:
    explicit OpenRun(Run& e)
        : previous_(editor.open_run), hold_({close_with_question, keep_working_file, has_unsaved_edits}) {
        editor.open_run = &e;
    }
    ~OpenRun() { editor.open_run = previous_; }
    OpenRun(const OpenRun&) = delete;
    OpenRun& operator=(const OpenRun&) = delete;

private:
    Run* previous_;
    Holding hold_;
};

void leave(Run& e, uint16_t& line, uint8_t& col) {
    // Stale records behind the text would come back as lines at the next opening.
    e.wf.shorten(e.count);
    e.wf.close();
    if (!is_help_text(e.name)) erase_file(e.working);
    // A help text without unsaved edits may be taken up by another copy of
    // the program until this one opens it again; one with them stays ours.
    else if (!e.modified) pc::release_file(e.working);
    close_window();
    line = static_cast<uint16_t>(e.current());
    col = e.col;
}

}  // namespace

}  // namespace toolkit::edit

namespace toolkit {

void editfile(uint16_t x, uint16_t y, uint8_t rows, bool& saved, const std::string& title, const std::string& dir,
              const std::string& name, uint16_t& line, uint8_t& col) {
    using namespace edit;
    saved = false;
    pc::InputFile text(dir + name);
    if (!text.is_open()) return;
    Run e(rows, saved, dir, name);
    open_window(e, x, y, title);
    if (text.size() > max_text_bytes) {
        e.message(name.substr(0, 30) + " is over 16 MB - not opened");
        close_window();
        return;
    }
    Loaded loaded = load(e, text.stream());
    if (loaded != Loaded::ok && loaded != Loaded::cut) {
        std::string shown = name.substr(0, 30);
        if (loaded == Loaded::no_working_file) e.message("Cannot make " + e.working.substr(0, 30));
        else if (loaded == Loaded::elsewhere) e.message(shown + " is being edited elsewhere");
        else if (loaded == Loaded::unreadable) e.message("Cannot read " + shown);
        // The built file could not take its name: something else stands there.
        else if (!regular_or_missing(e.working)) e.message("Cannot make " + e.working.substr(0, 30) + " - not a file");
        else e.message("Disk full - " + shown + " not loaded");
        // Only a working file this opening made is removed: it holds no edits.
        e.wf.abandon();
        pc::release_file(e.working);
        close_window();
        return;
    }
    if (loaded == Loaded::cut) {
        e.partial = true;
        e.message("Only the first " + std::to_string(e.count) + " lines loaded");
    }
    draw_status_frame(e);
    wins.first = true;
    e.col = static_cast<uint8_t>(std::clamp<int>(col, 1, 80));
    e.place(std::clamp<int32_t>(line, 1, e.count));
    in.key = ev_none;
    cfg.act = ev_none;
    {
        OpenRun held(e);
        const pc::KeyUseHeld typing(pc::KeyUse::editor);
        while (!e.done) one_pass(e);
    }
    leave(e, line, col);
}

}  // namespace toolkit
