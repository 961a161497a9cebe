// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/savegame.h"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

#include "game/blocks.h"
#include "game/board.h"
#include "game/experts.h"
#include "game/game.h"
#include "pc/files.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/windows.h"

namespace game {

namespace {

const std::string save_file = "tumblox.sav";
constexpr size_t save_lines = 4 + size_t{zmax} * smax;
// A saved game as written takes under 1 KB; lines with remarks after their
// numbers may make it longer, but a larger file is no saved game.
constexpr size_t save_read_limit = 16 * 1024;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads one line's integer, as a text file's integers are read: blanks
// before it, a blank after it, and the rest of the line skipped.
std::optional<int64_t> number_of(std::string_view line) {
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
    if (ec != std::errc{} || end == line.data()) return std::nullopt;
    if (end != line.data() + line.size() && !blank(*end)) return std::nullopt;  // "12a" is no number
    return v;
}

// The line ends a saved game is met with: CR LF, LF and a lone CR, and the
// two that a second conversion leaves, CR CR LF (CR LF made CR LF again) and
// LF CR, each one end. Longest first; an empty line between them stays a
// line, and a missing number.
constexpr std::string_view line_ends[] = {"\r\r\n", "\r\n", "\n\r", "\n", "\r"};

std::string_view save_line(std::string_view text, size_t& pos) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    for (std::string_view e : line_ends)
        if (text.substr(end).starts_with(e)) {
            pos = end + e.size();
            break;
        }
    return line;
}

std::vector<std::string_view> lines_of(std::string_view text, size_t wanted) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size() && lines.size() < wanted) lines.push_back(save_line(text, pos));
    return lines;
}

bool in_range(std::optional<int64_t> v, int64_t lo, int64_t hi) { return v && *v >= lo && *v <= hi; }

void line(std::string& text, int64_t v) {
    text += std::to_string(v);
    text += "\r\n";
}

void apply(const Saved& g) {
    st.level = g.level;
    st.high = g.high;
    st.col = g.col;
    st.nextcol = g.nextcol;
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) st.field[r][c] = g.cells[r][c];
}

void redraw_field() {
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) block(c, r, st.field[r][c]);
}

// The current piece begins again at its starting place.
void restart_piece() {
    st.orient = 1;
    st.s = smax / 2;
    st.z = zmax;
    st.oldorient = 0;
    st.aufsatz = 0;
    toolkit::in.key = toolkit::ev_none;
    toolkit::starttime(st.tim);
    st.bumm = false;
}

}  // namespace

std::string savetext() {
    std::string text;
    line(text, st.level);
    line(text, st.high);
    line(text, st.col);
    line(text, st.nextcol);
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) line(text, st.field[r][c]);
    return text;
}

std::optional<Saved> parsesave(std::string_view text) {
    std::vector<std::string_view> lines = lines_of(text, save_lines);
    if (lines.size() < save_lines) return std::nullopt;
    std::vector<std::optional<int64_t>> v;
    for (std::string_view l : lines) v.push_back(number_of(l));
    if (!in_range(v[0], 1, 255) || !in_range(v[1], 0, max_score) || !in_range(v[2], 1, nshapes) ||
        !in_range(v[3], 1, nshapes))
        return std::nullopt;
    Saved g;
    g.level = static_cast<uint8_t>(*v[0]);
    g.high = static_cast<int32_t>(*v[1]);
    g.col = static_cast<uint8_t>(*v[2]);
    g.nextcol = static_cast<uint8_t>(*v[3]);
    size_t k = 4;
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c, ++k) {
            if (!in_range(v[k], 0, nshapes)) return std::nullopt;
            g.cells[r][c] = static_cast<uint8_t>(*v[k]);
        }
    return g;
}

void savegame() {
    // A failed write leaves the previous tumblox.sav as it was, and says so:
    // the player must not believe the game is kept.
    if (!writegame()) notsaved("Game not saved");
}

bool writegame() {
    pc::ReplacingFile out(save_file);
    if (!out.stream()) return false;
    std::string text = savetext();
    return std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size() && out.commit();
}

void notsaved(std::string_view message) {
    const toolkit::CurrentWindow caller = toolkit::currentwindow();
    toolkit::activewindow(0);
    toolkit::ok(220, 210, message);
    toolkit::restorecurrent(caller);
}

void loadgame() {
    std::optional<std::string> text = pc::read_small_file(save_file, save_read_limit);
    if (!text) return;
    std::optional<Saved> g = parsesave(*text);
    if (g) usegame(*g);
}

void usegame(const Saved& g) {
    apply(g);
    if (toolkit::wins.pwin != 0) toolkit::activewindow(0);
    redraw_field();
    restart_piece();
    showscore();
    shape(st.s, st.z, st.col, st.orient, true);
    showpreview();
}

}  // namespace game
