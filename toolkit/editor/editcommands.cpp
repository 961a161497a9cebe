// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's commands print, save and find.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/poll.h"
#include "toolkit/controls/activation.h"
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
constexpr uint8_t search_length = 255, name_length = 255;
constexpr char hidden_char = static_cast<char>(132);
constexpr int32_t save_run = 512;

bool cannot_print_text(uint8_t type) { return type == 6 || type == 7 || type == 9; }

// Ok and Cancel of a dialog also answer to Enter and Esc as the caller allows.
void ok_cancel(int x_ok, int y_ok, int x_cancel, int y_cancel) {
    buttonact(x_ok, y_ok, 80, 20, "Ok", cfg.act);
    buttonact(x_cancel, y_cancel, 80, 20, "Cancel", cfg.act);
}

bool dialog_closed() { return cfg.act == act_cancel || cfg.act == act_ok; }

// The extension of the current name (its first point and up to three more
// characters) goes to a name typed without one. A name ending in "/" names a
// folder and gets none: it would make a hidden file in that folder.
void add_extension(std::string& typed, const std::string& current) {
    size_t dot = current.find('.');
    if (typed.ends_with('/')) return;
    if (dot != std::string::npos && typed.find('.') == std::string::npos) typed += current.substr(dot, 4);
}

void close_dialog() {
    mouse_cursor(false);
    restorewindow();
    small_font();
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
        bool sent = prn.lst.is_open();
        prn.lst.write("\r\n");
        for (int32_t i = 1; i <= count && !wf.failed(); ++i) {
            prn.lst.write(line_at(i) + "\r\n");
            showprogress(static_cast<double>(i) / count);
            // No poll runs until the printout ends: the strip shows as it moves.
            pc::present_when_due();
        }
        prn.lst.write("\f\r\n");
        sent = prn.lst.close() && sent;
        takeprogress();
        // A printout that did not reach the port whole is not lost without a
        // word; one given up for a close of the window needs none. One cut
        // short by the working file names that file, not the printer.
        if (wf.failed()) {
            wf.clear_failure();
            message("Cannot read " + working.substr(0, 30) + " - printout cut short");
        } else if (!sent && !pc::close_pending()) {
            printererror();
        }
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
        if (in.key == k_esc) {
            in.key = ev_none;
            cfg.act = act_cancel;
        }
        if (in.key == k_enter) {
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
    std::string refusal = write_text(typed);
    if (!refusal.empty()) {
        message(refusal);
        return;
    }
    erase_marker();
    modified = false;
    saved = true;
    name = typed;
    editor.filename = typed;
}

namespace {

using pc::FileKind;

// The last part of a path, the file's own name: empty for a folder's name ending in "/".
std::string name_part(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string shown(const std::string& path) { return name_part(path).substr(0, 30); }

}  // namespace

// Writes the text under a temporary name and syncs it, makes the old file's
// backup (the name with "b" as its last character) a second name of the old
// file, then renames the new one into place: at every moment the name names
// a complete text. Only a regular file or a new name is saved to; nothing
// else is ever removed or renamed. Returns why the save was refused, or
// nothing when it is done.
std::string Run::write_text(const std::string& typed) {
    std::string cannot = "Cannot save " + typed.substr(0, 30);
    // Saving through a link writes the file it names and keeps the link.
    auto target = pc::followed(dir + typed);
    if (!target) return cannot;
    FileKind kind = pc::kind_of(*target);
    if (kind == FileKind::other || name_part(*target).empty()) return cannot + " - not a file";
    if (kind == FileKind::regular && pc::same_file(*target, working)) return shown(*target) + " is the working file";
    // Its lines past those loaded, or the ends of its long lines, are not in
    // the editor: writing it would lose them.
    if (kind == FileKind::regular && (partial || lines_cut) && pc::same_file(*target, dir + loaded))
        return cannot + (partial ? " - loaded in part" : " - long lines cut");
    // Refused as editors refuse it.
    if (kind == FileKind::regular && pc::read_only(*target)) return cannot + " - read-only";
    std::string backup = *target;
    std::string last = name_part(backup);
    // A name ending in "b" is its own backup name: it is saved without one.
    bool backs_up = kind == FileKind::regular && last.back() != 'b';
    if (backs_up) {
        last.back() = 'b';
        backup.replace(backup.size() - last.size(), last.size(), last);
        if (pc::kind_of(backup) == FileKind::other) return cannot + " - " + shown(backup) + " is not a file";
    }
    pc::ReplacingFile out(*target);
    std::FILE* f = out.stream();
    if (!f) return cannot;
    // The records are read and the text written a few hundred lines at a time.
    std::string block;
    for (int32_t i = 0; i < count; i += save_run) {
        block.clear();
        for (const std::string& s : wf.read_run(i, std::min(save_run, count - i))) {
            block += s;
            block += "\r\n";
        }
        if (wf.failed() || std::fwrite(block.data(), 1, block.size(), f) != block.size()) return cannot;
    }
    if (wf.failed() || !out.sync()) return cannot;
    pc::stop_point(pc::StopPoint::replacement_written);
    // A second name of the old file under a temporary name beside the
    // backup, renamed onto the backup name, replaces the old backup in one
    // step: either the old backup or the new one stands there. Where links
    // cannot be made, the backup is a complete copy, put in place by a rename.
    if (backs_up) {
        if (auto temp = pc::link_beside(*target, backup)) {
            pc::stop_point(pc::StopPoint::backup_linked);
            if (!pc::rename_over(*temp, backup)) return cannot;
        } else if (!pc::copy_file(*target, backup)) {
            return cannot;
        }
    }
    pc::stop_point(pc::StopPoint::backup_in_place);
    if (!out.commit()) return cannot;
    return {};
}

void Run::find() {
    default_font();
    savewindow(170, 5 * rows - 10, 200, 80, true);
    winframe("Find", 3);
    outstr(10, 30, "text", cfg.cframe, no_background);
    mouse_cursor(true);
    discard_events();
    for (;;) {
        input(50, 30, editor.search, search_length, 16, cfg.cinp, cfg.cinpcur, cfg.csinp, in.esc, false);
        ok_cancel(10, 45, 100, 45);
        if (in.key == k_esc) {
            in.key = ev_none;
            cfg.act = act_cancel;
        }
        if (dialog_closed()) break;
        wins.first = false;
        wait_event();
    }
    close_dialog();
    if (cfg.act == act_cancel) return;
    if (search_from_cursor()) redraw = true;
    else message("String not found");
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
