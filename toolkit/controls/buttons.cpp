// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/controls/buttons.h"

#include <algorithm>
#include <string>

#include "pc/dos.h"
#include "pc/graph.h"
#include "toolkit/controls/activation.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

// Draws push buttons, check boxes and radio groups and lets each of them answer the event in
// `in.key` within the same call, so a dialog simply calls them again on every pass. An activated
// button stores the code of its caption through the reference it was given, and the loops of the
// ready-made boxes watch `cfg.act` for it. Those loops must clear `wins.first` after a pass, since
// a push button draws itself unasked only while that is set. Coordinates are relative to the open
// window.
constexpr uint8_t empty_face = 12;
constexpr uint8_t no_background = 16;
constexpr int std_w = 80, std_h = 20;

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

char upper_letter(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// The upper-cased low byte of code appears in the caption. A blank is no
// hot key: it stands between the words of many captions, and Space would
// start every such button of a dialog at once.
bool answers_to(std::string_view caption, int16_t code) {
    if ((code & 0xFF) == ' ') return false;
    return caption.find(upper_letter(static_cast<uint8_t>(code & 0xFF))) != std::string_view::npos;
}

bool clicked(int x, int y, int w, int h) {
    return areaw(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w),
                 static_cast<uint16_t>(h));
}

// Only the low 16 bits count, so n must not be negative: -1 would give 32767.
int half(int n) { return static_cast<uint16_t>(n) / 2; }

// The pointer stays hidden while a control draws.
struct HiddenPointer {
    HiddenPointer() { mouse_cursor(false); }
    ~HiddenPointer() { mouse_cursor(true); }
    // A copy would show the pointer a second time with no hide to match it.
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;
};

void button_body(int x, int y, int w, int h, bool empty, bool down) {
    setfillstyle(solid_fill, empty ? empty_face : cfg.cwindow);
    // The fill runs into the right and bottom frame lines, so the frame has to be drawn after it.
    bar(x + 1, y + 1, x + w - 1, y + h - 1);
    setcolor(cfg.cframe);
    rectangle(x, y, x + w - 1, y + h - 1);
    settextstyle(default_font, 0, 0);
    setcolor(down ? cfg.cedge2 : cfg.cedge1);
    line(x + 1, y + 1, x + 1, y + h - 2);
    line(x + 1, y + 1, x + w - 2, y + 1);
    if (down) return;
    setcolor(cfg.cedge2);
    line(x + w - 2, y + 1, x + w - 2, y + h - 2);
    line(x + 1, y + h - 2, x + w - 2, y + h - 2);
}

struct Point {
    int x, y;
};

void polyline(int x, int y, uint8_t c, std::initializer_list<Point> pts) {
    setcolor(c);
    const Point* p = pts.begin();
    for (size_t i = 1; i < pts.size(); ++i) line(x + p[i - 1].x, y + p[i - 1].y, x + p[i].x, y + p[i].y);
}

// A standard button: blank face, caption, then its picture in 3-pixel lines.
template <typename Picture>
void standard_button(int x, int y, std::string_view caption, int caption_x, bool down, Picture picture) {
    // A blank, not '\0', which would fill the face with empty_face.
    button(x, y, std_w, std_h, ' ', down);
    HiddenPointer hidden;
    menutext(x + caption_x, y + (down ? 8 : 7), caption, cfg.csmenu);
    // The line width stays set for later drawing, so it must go back to normal once the picture is
    // done.
    setlinestyle(thick_width);
    picture();
    setlinestyle(norm_width);
}

// The "Ok" and "Cancel" pictures are always 80 by 20 and ignore w and h, while buttonact tests
// clicks against w and h; pass std_w and std_h for these two captions.
void draw_act_button(int x, int y, int w, int h, std::string_view caption, bool down) {
    if (caption == "Ok") buttonok(x, y, down);
    else if (caption == "Cancel") buttonesc(x, y, down);
    else buttonstr(x, y, w, h, caption, down);
}

// The raw wait of an activated button: no blanker and no global hot keys.
// Closing the window ends it too; false then: the button is not activated,
// and the dialog's next poll answers the close.
bool wait_for_release(std::string_view caption) {
    while (!answers_to(caption, in.key) && in.key != ev_left_release)
        if (pc::close_pending()) return false;
        else mouse_action();
    return true;
}

void box(int x, int y, std::string_view title) {
    savewindow(x, y, 210, 70, true);
    settextstyle(default_font, 0, 0);
    winframe(title, 3);
}

// Losing the focus paints the frame in the window colour, which erases it.
void focus_frame(int x1, int y1, int x2, int y2, bool focused) {
    setcolor(focused ? cfg.cframe : cfg.cwindow);
    rectangle(x1, y1, x2, y2);
}

}  // namespace

int16_t activation_code(std::string_view caption) {
    if (caption.empty()) return 0;
    auto last = std::find_if(caption.rbegin(), caption.rend(), is_upper);
    // A single character is returned as it stands, so "A" gives 65, while "New game" finds N, 78,
    // and gives 110.
    if (caption.size() == 1 || last == caption.rend()) return static_cast<uint8_t>(caption[0]);
    return static_cast<int16_t>(*last + 32);
}

void button(int x, int y, int w, int h, char glyph, bool down) {
    HiddenPointer hidden;
    button_body(x, y, w, h, glyph == '\0', down);
    int d = down ? 1 : 0;
    outstr(x + half(w) - 4 + d, y + half(h) - 3 + d, std::string(1, glyph), cfg.cframe, no_background);
}

void buttonstr(int x, int y, int w, int h, std::string_view caption, bool down) {
    HiddenPointer hidden;
    button_body(x, y, w, h, caption.empty(), down);
    int d = down ? 1 : 0;
    int len = static_cast<int>(caption.size());
    // Characters are 8 pixels wide, so the caption starts 4 pixels per character left of the
    // middle: for w 80 and 6 characters, 40 - 4 - 20 = 16, leaving 16 pixels on both sides.
    menutext(x + half(w) - 4 - 4 * (len - 1) + d, y + half(h) - 3 + d, caption, cfg.csmenu);
}

void buttonok(int x, int y, bool down) {
    standard_button(x, y, "Ok", 34, down, [&] {
        polyline(x, y, 10, {{9, 10}, {14, 15}, {24, 3}});
        if (down) polyline(x, y, cfg.cedge2, {{12, 11}, {17, 16}, {27, 4}});
        else polyline(x, y, cfg.cedge2, {{11, 10}, {16, 15}, {26, 3}});
        // Drawn last so that the tick lies over its highlight and shadow.
        polyline(x, y, 2, {{10, 10}, {15, 15}, {25, 3}});
    });
}

void buttonesc(int x, int y, bool down) {
    auto cross = [&](uint8_t c, int dx, int dy) {
        polyline(x, y, c, {{dx, 3 + dy}, {dx + 15, 15 + dy}});
        polyline(x, y, c, {{dx, 15 + dy}, {dx + 15, 3 + dy}});
    };
    standard_button(x, y, "Cancel", 30, down, [&] {
        cross(12, 9, 0);
        if (down) cross(cfg.cedge2, 12, 1);
        else cross(cfg.cedge2, 11, 0);
        cross(4, 10, 0);
    });
}

void buttonact(int x, int y, int w, int h, std::string_view caption, int16_t& code) {
    // Buttons of a dialog share one code, so each clears only a code that its own caption answers;
    // "Cancel" leaves the 111 of "Ok" alone.
    if (answers_to(caption, code)) code = 0;
    if (answers_to(caption, in.key) || (in.key == ev_left_press && clicked(x, y, w, h))) {
        draw_act_button(x, y, w, h, caption, true);
        if (wait_for_release(caption)) code = activation_code(caption);
    }
    // Tested after the wait above, which may have turned the press into a release.
    bool released_here = in.key == ev_left_release && clicked(x, y, w, h);
    if (answers_to(caption, in.key) || wins.first || released_here) draw_act_button(x, y, w, h, caption, false);
}

void buttoncheck(int x, int y, std::string_view caption, bool& state) {
    // Flips on the press alone, so the release of the same click does not flip it back; the new
    // state is drawn in this very call.
    if (in.key == ev_left_press && clicked(x, y, 11, 11)) state = !state;
    HiddenPointer hidden;
    boxup(x, y, 12, 12);
    setfillstyle(solid_fill, cfg.cwindow);
    bar(x + 1, y + 1, x + 11, y + 11);
    if (state) {
        setlinestyle(thick_width);
        polyline(x, y, 2, {{1, 6}, {4, 9}, {10, 3}});
        setlinestyle(norm_width);
    }
    outstr(x + 20, y + 3, caption, cfg.cframe, no_background);
}

void buttonradio(int x, int y, std::span<const menuentry> captions, uint8_t& selected, int8_t count) {
    int n = count > 0 ? count : -count;
    // A count beyond the list would read past it; the list bounds the group.
    n = std::min(n, static_cast<int>(captions.size()));
    int first_length = captions.empty() ? 0 : static_cast<int>(captions[0].size());
    // A negative count lays the group out in a row, spaced by the first caption: 5 characters give
    // 68 pixels. The step is kept in 8 bits, so 29 characters would wrap from 260 to 4; the 18
    // allowed give 172.
    int dx = count > 0 ? 0 : static_cast<uint8_t>(8 * first_length + 28);
    int dy = count > 0 ? 15 : 0;
    if (in.key == ev_left_press)
        for (int i = 0; i < n; ++i)
            if (clicked(x + i * dx, y + i * dy, 11, 11)) selected = static_cast<uint8_t>(i);
    HiddenPointer hidden;
    for (int i = 0; i < n; ++i) {
        int xi = x + i * dx, yi = y + i * dy;
        // A selected value outside the group leaves all its buttons up.
        bool on = i == selected;
        if (on) boxdn(xi, yi, 11, 11);
        else boxup(xi, yi, 11, 11);
        setfillstyle(solid_fill, on ? 2 : cfg.cwindow);
        bar(xi + 1, yi + 1, xi + 10, yi + 10);
        outstr(xi + 20, yi + 3, captions[static_cast<size_t>(i)], cfg.cframe, no_background);
    }
}

void getescape2(int x, int y) {
    discard_events();
    mouse_cursor(true);
    for (;;) {
        buttonact(x, y, std_w, std_h, "Ok", cfg.act);
        if (in.key == k_esc || in.key == k_enter) {
            // Clears the key so that the caller's controls do not take it as their own event.
            in.key = ev_none;
            cfg.act = act_ok;
        }
        if (cfg.act == act_ok) break;
        wins.first = false;
        wait_event();
    }
    mouse_cursor(false);
}

void ok(int x, int y, std::string_view message) {
    box(x, y, message);
    getescape2(60, 30);
    restorewindow();
}

// True means cancelled. The focus starts on "Ok", so pressing Enter at once returns false, and
// after Right it returns true; Esc returns true wherever the focus is.
bool cancel(int x, int y, std::string_view question) {
    bool choice = false, result = false;
    box(x, y, question);
    discard_events();
    mouse_cursor(true);
    for (;;) {
        buttonact(15, 30, std_w, std_h, "Ok", cfg.act);
        buttonact(105, 30, std_w, std_h, "Cancel", cfg.act);
        // Button codes become keys here, so that one test below ends the loop for mouse and
        // keyboard alike.
        if (cfg.act == act_cancel) in.key = k_esc;
        if (cfg.act == act_ok) in.key = k_enter;
        if (in.key == k_enter || in.key == k_esc) {
            result = in.key == k_enter ? choice : true;
            break;
        }
        if (in.key == k_left) choice = false;
        if (in.key == k_right) choice = true;
        {
            // The block ends before wait_event, so the pointer is visible again during the wait.
            HiddenPointer hidden;
            // One pixel outside the button, which covers 15 to 94 across and 30 to 49 down.
            focus_frame(14, 29, 95, 50, !choice);
            focus_frame(104, 29, 185, 50, choice);
        }
        wins.first = false;
        wait_event();
    }
    mouse_cursor(false);
    restorewindow();
    return result;
}

}  // namespace toolkit
