// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/controls/menu.h"

#include <algorithm>

#include "pc/graph.h"
#include "toolkit/controls/slider.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

namespace {

constexpr int bar_first_column = 7;
constexpr int bar_slot_width = 56;
constexpr int row_pitch = 13;
constexpr int max_rows = 11;

bool is_separator(const menuentry& e) { return !e.empty() && e[0] == separator_char; }

bool flag(std::span<const bool> flags, int i) { return i >= 0 && i < static_cast<int>(flags.size()) && flags[i]; }

// The hot-key character of an event: its low byte, letters in upper case.
char hot_char(int16_t code) {
    char c = static_cast<char>(code & 0xFF);
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The last of the entries first .. first + count - 1 whose caption holds c,
// counted from 1; 0 when none does.
int last_match(std::span<const menuentry> entries, int first, int count, char c) {
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (entries[first + i].find(c) != std::string::npos) found = i + 1;
    return found;
}

// F1 runs the installed help; afterwards the menu goes on as if F1 had been
// the event, whatever the help's own dialogs left in the globals. The bar
// asks with the pointer hidden, a pull-down menu with it shown; both have it
// back as it was.
void run_help(const std::string& topic) {
    if (!menus.help) return;
    int16_t code = in.key;
    uint8_t window = wins.pwin;
    {
        ModalPointer pointer;
        menus.help(topic);
    }
    if (wins.pwin != window) activewindow(window);
    in.key = code;
    wins.first = false;
}

// ---- the bar ----

int bar_count(std::span<const menuentry> entries, uint8_t count) {
    return std::min<int>(count, std::max<int>(0, static_cast<int>(entries.size()) - 1));
}

bool click_on_bar() { return area(0, 0, static_cast<uint16_t>(pc::getmaxx()), 16 - 1); }

int bar_slot(int x) { return static_cast<int>(static_cast<double>(x) / bar_slot_width + 1); }

void draw_bar_entry(std::span<const menuentry> entries, std::span<const bool> flags, int i, bool highlighted) {
    if (i < 1 || i >= static_cast<int>(entries.size())) return;
    int x0 = 8 * menpos(entries, static_cast<uint8_t>(i)) + cfg.xmen;
    int len = static_cast<int>(entries[i].size());
    bool active = flag(flags, i);
    boxcol(x0, 1, 8 * len + 16, 13, highlighted ? cfg.cmenucur : cfg.cmenu);
    if (highlighted) {
        pc::setcolor(cfg.cedge2);
        pc::line(x0, 1, x0, 14);
        pc::setcolor(cfg.cedge1);
        pc::line(x0 + 8 * len + 16, 1, x0 + 8 * len + 16, 14);
    }
    uint8_t fg = highlighted ? (active ? cfg.csmenucur : cfg.csmenucurp) : (active ? cfg.csmenu : cfg.csmenup);
    menutext(x0 + 8, 4, entries[i], fg);
}

void bar_event(int& current, int count) {
    switch (in.key) {
    case ev_left_press: {
        int slot = bar_slot(in.mousex);
        if (!click_on_bar() || slot < 1 || slot > count) in.key = k_esc;
        else if (slot == current) in.key = k_enter;
        else current = slot;
        break;
    }
    case k_left:
        if (current > 1) --current;
        break;
    case k_right:
        if (current < count) ++current;
        break;
    case k_home: current = 1; break;
    case k_end: current = count; break;
    default: break;
    }
}

// ---- the pull-down menu ----

// One open pull-down menu: its lists, its size and the caller's position.
struct Sub {
    std::span<const menuentry> entries;
    std::span<const bool> flags;
    int width, count, rows;
    uint8_t& current;
    uint8_t& top;

    Sub(std::span<const menuentry> e, std::span<const bool> f, uint8_t c, uint8_t w, uint8_t& cur, uint8_t& t)
        : entries(e),
          flags(f),
          width(w),
          count(std::min<int>(c, static_cast<int>(e.size()))),
          rows(std::min(count, max_rows)),
          current(cur),
          top(t) {}

    bool scrolls() const { return count > max_rows; }
    int entry() const { return top + current; }
    bool separator(int e) const { return is_separator(entries[e - 1]); }
    // A row's box reaches 8 × width + 15; with a slider, whose frame starts at
    // 8 × width + 12, it ends 4 pixels sooner so the highlight keeps off the frame.
    int row_right() const { return scrolls() ? 8 * width + 11 : 8 * width + 15; }
    int slider_x() const { return 8 * width + 12; }
};

void draw_caption(const Sub& m, int r, bool highlighted) {
    int e = m.top + r;
    bool active = flag(m.flags, e - 1);
    uint8_t fg = highlighted ? (active ? cfg.csmenucur : cfg.csmenucurp) : (active ? cfg.csmenu : cfg.csmenup);
    menutext(8, row_pitch * r + 2, m.entries[e - 1], fg);
}

void draw_row(const Sub& m, int r, bool highlighted) {
    if (r < 1 || r > m.rows) return;
    mouse_cursor(false);
    boxcol(1, row_pitch * r - 1, m.row_right() - 1, 13, highlighted ? cfg.cmenucur : cfg.cmenu);
    draw_caption(m, r, highlighted);
    mouse_cursor(true);
}

// After the slider moved: every row again, none highlighted. Each row is
// repainted whole, its box and its caption, not the caption alone over the
// cleared inside (x 6 to 8 × width + 9): the old highlight's ends, left and
// right of that, would stay standing.
void redrawsub(const Sub& m) {
    mouse_cursor(false);
    boxcol(6, 6, 8 * m.width + 3, 149, cfg.cwindow);
    for (int r = 1; r <= m.rows; ++r) draw_row(m, r, false);
    mouse_cursor(true);
}

// The first entry in lo..hi from e on in direction d that is no
// separator; 0 when there is none.
int real_entry(const Sub& m, int e, int d, int lo, int hi) {
    for (int i = e; i >= lo && i <= hi; i += d)
        if (!m.separator(i)) return i;
    return 0;
}

// Highlights entry e, scrolling as little as needed to show it.
void show_entry(Sub& m, int e) {
    if (e <= m.top) m.top = static_cast<uint8_t>(e - 1);
    else if (e > m.top + m.rows) m.top = static_cast<uint8_t>(e - m.rows);
    m.current = static_cast<uint8_t>(e - m.top);
}

// The highlight never rests on a separator: it moves on in direction d,
// within the visible rows when it can, else scrolling; only at the end of
// the list does it turn back.
void skip_separator(Sub& m, int d) {
    if (m.count == 0 || !m.separator(m.entry())) return;
    if (int e = real_entry(m, m.entry(), d, m.top + 1, m.top + m.rows)) m.current = static_cast<uint8_t>(e - m.top);
    else if (int e = real_entry(m, m.entry(), d, 1, m.count)) show_entry(m, e);
    else if (int e = real_entry(m, m.entry(), -d, 1, m.count)) show_entry(m, e);
}

void keep_in_range(Sub& m) {
    if (m.count <= max_rows) m.top = 0;
    else if (m.top > m.count - max_rows) m.top = static_cast<uint8_t>(m.count - max_rows);
    if (m.current < 1) m.current = 1;
    if (m.rows > 0 && m.current > m.rows) m.current = static_cast<uint8_t>(m.rows);
}

// A press outside the open menu closes it; on the bar it also names the
// entry whose menu comes next.
void click_outside(const Window& w) {
    if (in.key != ev_left_press || area(w.x, w.y, w.dx, w.dy)) return;
    int slot = bar_slot(in.mouse_clicked_x);
    if (click_on_bar() && slot >= 1 && slot <= cfg.nmen) cfg.pmen = static_cast<uint8_t>(slot);
    in.key = k_esc;
}

// Press, hold and release in the entry column: above or below the rows it
// scrolls, on a row it moves the highlight, and releasing over the
// highlighted row chooses it. A press or release on a separator row makes it
// current too, and the skip then moves on to a real entry.
void click_rows(Sub& m, const Window& w) {
    if (in.key != ev_left_press && in.key != ev_left_release && in.key != ev_left_held) return;
    if (!area(static_cast<uint16_t>(w.x + 7), w.y, static_cast<uint16_t>(8 * m.width + 2), w.dy)) return;
    int row = (in.mouse_clicked_y - w.y) / row_pitch;
    if (row < 1) {
        if (m.top > 0) --m.top;
    } else if (row > m.rows) {
        if (m.top + m.rows < m.count) ++m.top;
    } else if (in.key != ev_left_held || !m.separator(m.top + row)) {
        // A button held on a separator leaves the highlight where the press
        // moved it on to, or it would swing between the neighbours.
        if (row == m.current && in.key == ev_left_release) in.key = k_enter;
        m.current = static_cast<uint8_t>(row);
    }
}

void hot_key(Sub& m) {
    if (in.key < 48 || in.key > 122) return;
    int e = last_match(m.entries, 0, m.count, hot_char(in.key));
    if (e == 0) return;
    in.key = k_enter;
    m.top = static_cast<uint8_t>(e > max_rows ? e - max_rows : 0);
    m.current = static_cast<uint8_t>(e > max_rows ? max_rows : e);
}

void page_up(Sub& m) {
    if (m.scrolls() && m.top > 0) {
        if (m.top > max_rows) m.top = static_cast<uint8_t>(m.top - max_rows);
        else m.top = 0, m.current = 1;
    } else {
        m.current = 1;
    }
}

void page_down(Sub& m) {
    int last_top = m.count - max_rows;
    if (m.scrolls() && m.top < last_top) {
        if (m.top < m.count - 2 * max_rows) m.top = static_cast<uint8_t>(m.top + max_rows);
        else m.top = static_cast<uint8_t>(last_top), m.current = static_cast<uint8_t>(m.rows);
    } else {
        m.current = static_cast<uint8_t>(m.rows);
    }
}

void sub_key(Sub& m) {
    switch (in.key) {
    case k_enter:
        if (m.count == 0) in.key = k_esc;
        break;
    case k_up:
        if (m.current > 1) --m.current;
        else if (m.scrolls() && m.top > 0) --m.top;
        break;
    case k_down:
        if (m.current < m.rows) ++m.current;
        else if (m.scrolls() && m.top < m.count - max_rows) ++m.top;
        break;
    case k_pgup: page_up(m); break;
    case k_pgdn: page_down(m); break;
    case k_home: m.current = 1; break;
    case k_end: m.current = static_cast<uint8_t>(m.rows); break;
    case k_ctrl_pgup: m.top = 0, m.current = 1; break;
    case k_ctrl_pgdn: m.top = static_cast<uint8_t>(m.count - m.rows), m.current = static_cast<uint8_t>(m.rows); break;
    case k_left:
        if (cfg.oldpme > 1) cfg.pmen = static_cast<uint8_t>(cfg.oldpme - 1);
        break;
    case k_right:
        if (cfg.oldpme < cfg.nmen) cfg.pmen = static_cast<uint8_t>(cfg.oldpme + 1);
        break;
    default: hot_key(m); break;
    }
}

bool ends_sub(int16_t code) { return code == k_enter || code == k_esc || code == k_left || code == k_right; }

// The bar's wait: input alone ends it, the clock matters for the blanker only.
void wait_press() {
    do clock_wanted_for_blanker();
    while (!pressed());
    clock_wanted_always();
}

}  // namespace

void set_menu_help(HelpAction action) { menus.help = action; }

uint8_t menpos(std::span<const menuentry> entries, uint8_t index) {
    uint8_t column = bar_first_column;
    for (int i = 1; i < index && i < static_cast<int>(entries.size()); ++i)
        column = static_cast<uint8_t>(column + entries[i].size() + 2);
    return column;
}

void setmenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t&, uint8_t count) {
    mouse_cursor(false);
    boxcol(0, 0, 639, 15, cfg.cmenu);
    boxup(0, 0, 639, 15);
    for (int i = 1; i <= bar_count(entries, count); ++i) draw_bar_entry(entries, flags, i, false);
    mouse_cursor(true);
}

void getmenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current, uint8_t count,
             int16_t&) {
    int n = bar_count(entries, count);
    int cur = current;
    if (in.key == ev_left_press && click_on_bar()) {
        int slot = bar_slot(in.mousex);
        if (slot >= 1 && slot <= n) cur = slot;
    }
    // The pointer shows while the bar waits; drawing hides it, and every
    // hide is matched, so the bar leaves the count as it found it.
    mouse_cursor(false);
    draw_bar_entry(entries, flags, cur, true);
    mouse_cursor(true);
    do {
        mouse_cursor(true);
        if (cur != cfg.oldpme) in.key = k_enter;
        else wait_press();
        mouse_cursor(false);
        if (in.key == k_f1 && cur >= 1 && cur <= n) run_help(entries[cur]);
        draw_bar_entry(entries, flags, cfg.oldpme, false);
        if (int e = last_match(entries, 1, n, hot_char(in.key))) cur = e, in.key = k_enter;
        bar_event(cur, n);
        draw_bar_entry(entries, flags, cur, true);
        cfg.oldpme = static_cast<uint8_t>(cur);
        current = static_cast<uint8_t>(cur);
    } while (in.key != k_enter && in.key != k_esc);
    menus.pmenname = cur >= 1 && cur < static_cast<int>(entries.size()) ? entries[cur] : std::string();
}

void takemenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current) {
    mouse_cursor(false);
    draw_bar_entry(entries, flags, current, false);
    mouse_cursor(true);
}

void setsubxy(int x, int y, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current,
              uint8_t& top, uint8_t count, uint8_t width) {
    Sub m(entries, flags, count, width, current, top);
    if (m.current > m.rows) m.top = 0, m.current = 1;
    keep_in_range(m);
    skip_separator(m, 1);
    savewindow(x, y, 8 * width + 24 + (m.scrolls() ? 15 : 0), row_pitch * m.rows + 30, false);
    mouse_cursor(false);
    for (int r = 1; r <= m.rows; ++r) draw_caption(m, r, false);
    mouse_cursor(true);
}

void setsub(uint8_t column, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current,
            uint8_t& top, uint8_t count, uint8_t width) {
    setsubxy(8 * column - 40, 16, entries, flags, current, top, count, width);
}

void getsub(uint8_t, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current, uint8_t& top,
            uint8_t count, uint8_t width, int16_t& result) {
    Sub m(entries, flags, count, width, current, top);
    keep_in_range(m);
    skip_separator(m, 1);
    wins.first = true;
    int prev_top = 0, prev_current = 1;
    mouse_cursor(true);
    do {
        int16_t position = m.top;
        if (slider(m.slider_x(), 4, 15, 157, position, max_rows, static_cast<uint16_t>(m.count), 1)) {
            m.top = static_cast<uint8_t>(position);
            skip_separator(m, m.top > prev_top ? 1 : -1);
            redrawsub(m);
        }
        if (m.count > 0 && m.top == prev_top && m.current != prev_current) draw_row(m, prev_current, false);
        if (m.count > 0 && (m.top != prev_top || m.current != prev_current || wins.first)) draw_row(m, m.current, true);
        prev_top = m.top;
        prev_current = m.current;
        wins.first = false;

        // The bar entry was changed from outside: the pass runs as a press
        // at the last click, which, outside the menu, closes it for the bar
        // to open the other one (naming that click's slot when it lay on
        // the bar). A last click inside the menu would repeat that pass for
        // ever: the menu is left all the same.
        const bool bar_moved = cfg.pmen != cfg.oldpme;
        if (bar_moved) in.key = ev_left_press;
        else wait_event();
        if (in.key == k_f1 && m.count > 0) run_help(menus.pmenname + " " + m.entries[m.entry() - 1]);
        const Window& w = wins.win[wins.pwin];
        click_outside(w);
        click_rows(m, w);
        sub_key(m);
        keep_in_range(m);
        // On in the direction the highlight moved within the window: a
        // scroll that keeps the row (PgDn) counts as a move up.
        skip_separator(m, m.current > prev_current ? 1 : -1);
        if (bar_moved && !ends_sub(in.key)) in.key = k_esc;
    } while (!ends_sub(in.key));
    result = in.key;
    mouse_cursor(false);
}

void takesub() { restorewindow(); }

}  // namespace toolkit
