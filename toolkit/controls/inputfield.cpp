// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/controls/inputfield.h"

#include <algorithm>

#include "pc/graph.h"
#include "pc/keyboard.h"
#include "toolkit/controls/activation.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

// Edits one line of text in place inside its own event loop. input and inputactive build a Field
// around the caller's string and draw it; edit_loop then waits with a blinking caret, applies the
// event and repeats until Enter, Esc or a press outside the box. Esc sets escaped but does not
// bring the old text back. The closing event stays in in.key, and the shared cfg.act is set to 13.
constexpr uint8_t no_background = 16;
constexpr double caret_on_seconds = 0.7, caret_off_seconds = 0.3;

// One field while its edit loop runs: geometry, colours, caret and text.
struct Field {
    int x, y;
    std::string& text;
    size_t max_length;
    int w;
    uint8_t background, caret_colour, text_colour;
    int p = 1;            // caret, 1-based: the next character goes before position p
    bool replace = true;  // the next letter replaces the text, which shows selected meanwhile
    bool edited = false;  // a key changed the text in this edit loop
    int32_t timer = 0;

    int len() const { return static_cast<int>(text.size()); }

    // The field box is also the mouse target.
    bool click_inside() const {
        return areaw(static_cast<uint16_t>(x - 3), static_cast<uint16_t>(y - 4), static_cast<uint16_t>(8 * w + 3), 15);
    }

    void draw() const {
        setfillstyle(solid_fill, background);
        bar(x - 2, y - 3, x + 8 * w, y + 10);
        setcolor(cfg.cframe);
        rectangle(x - 3, y - 4, x + 8 * w + 1, y + 11);
        outstr(x, y + 1, text, text_colour, no_background);
    }

    void redraw_from(int from) const {
        int left = x + 8 * (from - 1);
        setfillstyle(solid_fill, background);
        bar(left, y - 3, x + 8 * w, y + 10);
        if (from <= len())
            outstr(left, y + 1, std::string_view(text).substr(static_cast<size_t>(from - 1)), text_colour,
                   no_background);
    }

    // The text within the field shows in reverse while a letter would replace it.
    bool selected() const { return replace && len() > 0; }

    void show_text() const {
        redraw_from(1);
        if (!selected()) return;
        int shown = std::min(len(), w);
        setfillstyle(solid_fill, text_colour);
        bar(x - 1, y - 2, x + 8 * shown - 1, y + 9);
        outstr(x, y + 1, std::string_view(text).substr(0, static_cast<size_t>(shown)), background, no_background);
    }

    // On the selection the caret is drawn reversed too, so that it shows and
    // its erasing leaves no gap.
    uint8_t caret_ink() const { return selected() ? background : caret_colour; }
    uint8_t caret_paper() const { return selected() ? text_colour : background; }

    void caret_line(uint8_t c) const {
        // Characters are 8 pixels wide and the caret stands one pixel before its cell: p = 3 gives
        // x + 15.
        int cx = x + 8 * (p - 1) - 1;
        setcolor(c);
        line(cx, y - 2, cx, y + 9);
    }

    // The stopwatch of starttime without its wait for the next tick: the wait
    // would not poll, and a short click in it would arrive as a release only.
    void restart_timer() { timer = -ticks(); }

    void caret_off() {
        caret_line(caret_paper());
        restart_timer();
        in.caret_shown = false;
    }

    // blink: the waiting step (0.7 s on, 0.3 s off); otherwise the erase step.
    void blinkcaret(bool blink) {
        if (!in.caret_shown && showtime(timer) > caret_off_seconds) {
            caret_line(caret_ink());
            restart_timer();
            in.caret_shown = true;
        }
        if (!blink || (in.caret_shown && showtime(timer) > caret_on_seconds)) caret_off();
    }

    void place_caret_at_click() {
        const Window& win = wins.win[wins.pwin];
        // Adding 13 rounds to the nearest gap between characters: a click 2 pixels right of x
        // gives 15 / 8 = 1, 3 to 10 pixels give 2. The clamp keeps the caret at most one place
        // behind the text.
        int cell = static_cast<uint16_t>(in.mouse_clicked_x - win.x - x + 13) / 8;
        p = std::clamp(cell, 1, len() + 1);
    }

    void backspace() {
        if (p <= 1) return;
        // The character before the caret goes: with p = 3 in "abc", index 1 is erased, p becomes 2
        // and the tail is redrawn from there.
        text.erase(static_cast<size_t>(p - 2), 1);
        --p;
        redraw_from(p);
    }

    void del() {
        if (p <= len()) text.erase(static_cast<size_t>(p - 1), 1);
        redraw_from(p);
    }

    // The first character typed replaces the old text; the whole field is
    // redrawn then, wherever a click had put the caret.
    void type(char c) {
        // Clearing comes before the length test, so a full field still takes the first character
        // typed.
        if (replace) {
            text.clear();
            p = 1;
            redraw_from(1);
        }
        if (len() >= w || text.size() >= max_length) return;
        text.insert(static_cast<size_t>(std::min(p - 1, len())), 1, c);
        redraw_from(p);
        if (p <= w) ++p;
    }

    void handle(bool& escaped) {
        int16_t k = in.key;
        if (k == ev_left_press && click_inside()) click_into();
        else if (k == k_backspace) backspace();
        else if (k == k_del) del();
        else if (k == k_left && p > 1) --p;
        else if (k == k_right && p <= w && p <= len()) ++p;
        else if (k == k_home) p = 1;
        else if (k == k_end) p = std::min(len() + 1, w + 1);
        else if (k >= 32 && k <= 126) type(static_cast<char>(k));
        else if (k == k_esc) escaped = true;
    }

    // A click into a text no key has changed yet leaves it as the field's
    // activating click does: the next letter replaces it.
    void click_into() {
        place_caret_at_click();
        if (!edited) set_replace(true);
    }

    void set_replace(bool on) {
        if (replace == on) return;
        replace = on;
        show_text();
    }

    // The replacing ends with the first key that moves the caret or changes
    // the text; a key that does neither (a function key, Up or Down, the
    // repeats of a key held down) leaves the field as it shows.
    void take_key(bool& escaped) {
        const int p_before = p;
        const std::string before = text;
        handle(escaped);
        blinkcaret(false);
        if (in.key <= 0 && in.key >= ev_both_held) return;  // the mouse
        if (text != before) edited = true;
        if (text != before || p != p_before) set_replace(false);
    }

    void wait_event() {
        mouse_cursor(true);
        // The clock matters for the caret's next blink (and the blanker) only.
        do {
            blinkcaret(true);
            clock_wanted_after(timer, in.caret_shown ? caret_on_seconds : caret_off_seconds);
        } while (!pressed());
        clock_wanted_always();
        blinkcaret(false);
        mouse_cursor(false);
    }

    bool finished(bool escaped) const {
        return in.key == k_enter || escaped || (in.key == ev_left_press && !click_inside());
    }
};

void cut_at_blank(std::string& text, bool keep_blanks) {
    if (keep_blanks) return;
    size_t blank = text.find(' ');
    if (blank != std::string::npos) text.erase(blank);
}

void draw_field(Field& f, bool& escaped, bool keep_blanks) {
    escaped = false;
    cut_at_blank(f.text, keep_blanks);
    mouse_cursor(false);
    f.draw();
    mouse_cursor(true);
}

void edit_loop(Field& f, bool& escaped, bool keep_blanks) {
    const pc::KeyUseHeld typing(pc::KeyUse::text);
    f.restart_timer();
    mouse_cursor(false);
    f.show_text();
    mouse_cursor(true);
    do {
        f.wait_event();
        f.take_key(escaped);
    } while (!f.finished(escaped));
    cut_at_blank(f.text, keep_blanks);
    mouse_cursor(true);
    cfg.act = act_enter;
}

}  // namespace

void input(int x, int y, std::string& text, uint8_t max_length, uint8_t width, uint8_t background, uint8_t caret_colour,
           uint8_t text_colour, bool& escaped, bool keep_blanks) {
    Field f{x, y, text, max_length, width, background, caret_colour, text_colour};
    if (!wins.first && !f.click_inside()) return;
    draw_field(f, escaped, keep_blanks);
    if (wins.first) return;
    edit_loop(f, escaped, keep_blanks);
}

void inputactive(int x, int y, std::string& text, uint8_t max_length, uint8_t width, uint8_t background,
                 uint8_t caret_colour, uint8_t text_colour, bool& escaped, bool keep_blanks) {
    Field f{x, y, text, max_length, width, background, caret_colour, text_colour};
    draw_field(f, escaped, keep_blanks);
    // Has to follow draw_field, which may shorten the text: "AB CD" without keep_blanks becomes
    // "AB", so p is 3, not 6.
    f.p = std::min(f.len() + 1, f.w + 1);
    edit_loop(f, escaped, keep_blanks);
}

}  // namespace toolkit
