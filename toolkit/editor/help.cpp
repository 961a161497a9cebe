// SPDX-License-Identifier: GPL-2.0-or-later
// The help viewer.
#include "toolkit/editor/help.h"

#include <cstdio>

#include "pc/files.h"

#include "toolkit/controls/menu.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"
#include "toolkit/screen/settings.h"

namespace toolkit {

namespace {

constexpr size_t fileline_length = 255;
constexpr size_t heading_columns = 6;
constexpr char code_16 = 16;

// Capitals a to z only; the blanks and characters 16 that menu captions carry at their end go.
std::string heading_of(const std::string& topic) {
    std::string t = topic;
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    while (!t.empty() && (t.back() == ' ' || t.back() == code_16)) t.pop_back();
    return t;
}

}  // namespace

bool find_topic(const std::string& topic, HelpPlace& place) {
    std::string t = heading_of(topic);
    pc::InputFile f(editor.basedir + cfg.helpfile);
    if (!f.is_open()) return false;
    uint16_t line = 0;
    size_t found = 0;
    std::string fileline;
    // Only the lines the editor can show are searched; a text too large for
    // the editor is not searched at all (the editor then says so).
    edit::TextReader reader(f.stream(), f.size() > edit::max_text_bytes ? 0 : edit::max_text_bytes);
    while (found == 0 && line < edit::max_lines && reader.next(fileline, fileline_length)) {
        ++line;
        size_t at = t.empty() ? std::string::npos : fileline.find(t);
        found = at == std::string::npos ? 0 : at + 1;
        if (found > heading_columns) found = 0;
    }
    place = found == 0 ? HelpPlace{} : HelpPlace{line, static_cast<uint8_t>(found)};
    return true;
}

void help(const std::string& topic) {
    HelpPlace place;
    if (!find_topic(topic, place)) return;
    editfile(65, 125, cfg.maxedit, editor.dropbool, "HELP", editor.basedir, cfg.helpfile, place.line, place.col);
}

void install_help() { set_menu_help(&help); }

}  // namespace toolkit
