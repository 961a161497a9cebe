// The editor's commands print, save and find.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/graph.h"
#include "platform/ports.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/controls/inputfield.h"
#include "toolkit/controls/progress.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit::edit {

namespace {

constexpr uint8_t no_background = 16;
constexpr int16_t act_ok = 111, act_cancel = 99;
constexpr uint8_t search_length = 255, name_length = 255;
constexpr char hidden_char = static_cast<char>(132);

bool cannot_print_text(uint8_t type) { return type == 6 || type == 7 || type == 9; }

// Ok and Cancel of a dialog also answer to Enter and Esc as the caller allows.
void ok_cancel(int x_ok, int y_ok, int x_cancel, int y_cancel) {
    buttonact(x_ok, y_ok, 80, 20, "Ok", cfg.act);
    buttonact(x_cancel, y_cancel, 80, 20, "Cancel", cfg.act);
}

bool dialog_closed() { return cfg.act == act_cancel || cfg.act == act_ok; }

// The extension of the current name (its first point and up to three more
// characters) goes to a name typed without one.
void add_extension(std::string& typed, const std::string& current) {
    size_t dot = current.find('.');
    if (dot != std::string::npos && typed.find('.') == std::string::npos) typed += current.substr(dot, 4);
}

void close_dialog() {
    mouse_cursor(false);
    restorewindow();
    small_font();
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void Run::print() {
    if (cannot_print_text(cfg.printertype)) {
        printertypeerror();
    } else if (!printerready()) {
        printererror();
    } else {
        default_font();  // the strip is laid out on the 8-pixel grid
        saveprogress("Printing Text ...");
        setprogress();
        openlst();
        prn.lst.write("\r\n");
        for (int32_t i = 1; i <= count && !wf.failed(); ++i) {
            prn.lst.write(line_at(i) + "\r\n");
            showprogress(static_cast<double>(i) / count);
        }
        prn.lst.write("\f\r\n");
        prn.lst.close();
        takeprogress();
    }
    small_font();
    cfg.act = ev_none;  // one press prints the text once
}

void Run::save() {
    default_font();
    savewindow(140, 5 * rows - 10, 220, 95, true);
    winframe("Save As", 3);
    outstr(15, 43, "filename", cfg.cframe, no_background);
    mouse_cursor(true);
    std::string typed = name;
    for (;;) {
        input(15, 61, typed, name_length, 12, cfg.cinp, cfg.cinpcur, cfg.csinp, in.esc, false);
        if (typed.empty()) {
            typed = name;
            if (!name.empty()) continue;  // the field again, with the same event
        }
        add_extension(typed, name);
        ok_cancel(120, 30, 120, 55);
        if (in.key == 27) {
            in.key = ev_none;
            cfg.act = act_cancel;
        }
        if (in.key == 13) {
            in.key = ev_none;
            cfg.act = act_ok;
        }
        if (dialog_closed()) break;
        wins.first = false;
        wait_event();
    }
    close_dialog();
    if (cfg.act == act_cancel) return;
    // A save that fails keeps the old file and the modified marker: nothing is lost or claimed.
    if (!write_text(typed)) return;
    erase_marker();
    modified = false;
    saved = true;
    name = typed;
    editor.filename = typed;
}

// Writes the text under a temporary name, moves the old file to its backup
// (the name with "b" as its last character), then renames the new one into
// place, so that no step leaves a half-written text or loses the old one.
bool Run::write_text(const std::string& typed) {
    std::string target = dir + typed;
    if (same_file(target, working)) return false;  // saving over the working file would lose both
    platform::ReplacingFile out(target);
    std::FILE* f = out.stream();
    if (!f) return false;
    for (int32_t i = 1; i <= count; ++i) {
        std::string s = line_at(i) + "\r\n";
        if (wf.failed() || std::fwrite(s.data(), 1, s.size(), f) != s.size()) return false;
    }
    std::string backup = target;
    bool backed_up = false;
    std::error_code ec;
    // A name ending in "b" is its own backup name: it is saved without one.
    if (std::filesystem::exists(target, ec) && target.back() != 'b') {
        backup.back() = 'b';
        std::remove(backup.c_str());
        if (std::rename(target.c_str(), backup.c_str()) != 0) return false;
        backed_up = true;
    }
    if (out.commit()) return true;
    if (backed_up) std::rename(backup.c_str(), target.c_str());
    return false;
}

void Run::find() {
    default_font();
    savewindow(170, 5 * rows - 10, 200, 80, true);
    winframe("Find", 3);
    outstr(10, 30, "text", cfg.cframe, no_background);
    mouse_cursor(true);
    while (pressed()) {
    }
    for (;;) {
        input(50, 30, editor.search, search_length, 16, cfg.cinp, cfg.cinpcur, cfg.csinp, in.esc, false);
        ok_cancel(10, 45, 100, 45);
        if (in.key == 27) {
            in.key = ev_none;
            cfg.act = act_cancel;
        }
        if (dialog_closed()) break;
        wins.first = false;
        wait_event();
    }
    close_dialog();
    if (cfg.act == act_cancel) return;
    if (search_from_cursor()) {
        redraw = true;
        return;
    }
    default_font();
    savewindow(160, 5 * rows - 10, 170, 70, true);
    winframe("String not found", 3);
    getescape2(45, 30);
    restorewindow();
    small_font();
}

// Forward from the cursor to the end of the text, without wrapping round.
// The start line's characters up to the cursor are masked with character
// 132, so that only text after the cursor can match.
bool Run::search_from_cursor() {
    const std::string& text = editor.search;
    if (text.empty()) return false;
    int32_t start = current();
    for (int32_t i = start; i <= count && !wf.failed(); ++i) {
        std::string s = line_at(i);
        if (i == start) s.replace(0, std::min<size_t>(col, s.size()), std::min<size_t>(col, s.size()), hidden_char);
        size_t at = s.find(text);
        if (at == std::string::npos) continue;
        col = static_cast<uint8_t>(at + 1);
        top = 0;
        place(i);
        return true;
    }
    return false;
}

}  // namespace toolkit::edit
