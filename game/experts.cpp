// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/experts.h"

#include <cstdio>
#include <map>
#include <optional>

#include "game/fallix.h"
#include "game/game.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "toolkit/controls/activation.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/controls/inputfield.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace game {

namespace {

const std::string list_file = "tumblox.hi1";
const std::string previous_file = "tumblox.hi2";
// Reading stops at these bounds: 500 entries with their line ends take
// some 33 KB, and a hand-made file with other lines between them may be
// larger, but not endlessly.
constexpr size_t list_read_limit = 1 << 20;
constexpr size_t list_line_limit = 32767;
constexpr std::string_view entry_prefix = "high ";
constexpr size_t quote_columns = 40;
constexpr uint16_t experts_shown = 20;  // places that count as experts, lines of the panel

const std::string sorry_text = "I`m so sorry !";

std::string padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Keeps the current list as the previous version before the new one takes
// its name. tumblox.hi2 is replaced in one step by a complete copy, so at
// every moment a whole list stands under tumblox.hi1 or tumblox.hi2.
// Without a list there is nothing to keep.
void keep_previous() { pc::keep_copy(list_file, previous_file); }

// The start of the file that a list can use: a valid one is far shorter.
std::optional<std::string> read_list_file() {
    pc::InputFile in(list_file);
    if (!in.is_open()) return std::nullopt;
    std::string text(list_read_limit, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in.stream()));
    if (std::ferror(in.stream())) return std::nullopt;
    // A file cut at the limit ends in part of a line, which does not count.
    if (text.size() == list_read_limit) text.resize(text.find_last_of("\r\n") + 1);
    return text;
}

std::string listtext(const Experts& list) {
    std::string text;
    for (uint16_t k = 1; k <= list.nhigh; ++k) {
        text += entry_prefix;
        text += list.ahigh[k];
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> entries_of(const Experts& list) {
    return {list.ahigh.begin() + 1, list.ahigh.begin() + 1 + list.nhigh};
}

// Place 1 to nhigh + 1 for an entry whose score column is s: below all of equal score.
uint16_t rank_in(const Experts& list, std::string_view s) {
    uint16_t r = 1;
    while (r <= list.nhigh && r <= maxhigh && list.ahigh[r] > s) ++r;
    return r;
}

void insert_into(Experts& list, uint16_t r, const std::string& entry) {
    if (r > maxhigh) return;
    if (list.nhigh < maxhigh) ++list.nhigh;
    for (uint16_t k = list.nhigh; k > r; --k) list.ahigh[k] = list.ahigh[k - 1];
    list.ahigh[r] = entry;
}

void insert_entry(uint16_t r, const std::string& entry) { insert_into(experts, r, entry); }

// The entries of `from` that `less` does not hold, each as often as it has
// them the more, in the order of `from`.
std::vector<std::string> beyond(const std::vector<std::string>& from, const std::vector<std::string>& less) {
    std::map<std::string_view, int> count;
    for (const std::string& e : less) ++count[e];
    std::vector<std::string> more;
    for (const std::string& e : from)
        if (count[e]-- <= 0) more.push_back(e);
    return more;
}

void remove_entry(Experts& list, const std::string& entry) {
    for (uint16_t k = 1; k <= list.nhigh; ++k) {
        if (list.ahigh[k] != entry) continue;
        for (uint16_t j = k; j < list.nhigh; ++j) list.ahigh[j] = list.ahigh[j + 1];
        list.ahigh[list.nhigh--].clear();
        return;
    }
}

void select_small_font(int mult, int div) {
    pc::settextstyle(pc::small_font, 0, 0);
    pc::setusercharsize(mult, div, mult, div);
}

void select_default_font() {
    pc::settextstyle(pc::default_font, 0, 0);
    pc::setusercharsize(1, 1, 1, 1);
}

void draw_headline(bool entered) {
    select_small_font(1, 1);
    pc::setcolor(toolkit::cfg.cframe);
    if (entered) {
        pc::outtextxy(18, 33, "The expert says");
        soundfx(fx_lucky);
    } else {
        select_small_font(2, 1);
        pc::outtextxy(45, 40, sorry_text);
        soundfx(fx_angry);
    }
    select_default_font();
}

void draw_entry(uint16_t place, int y) {
    const std::string& e = experts.ahigh[place];
    int x = xhig + 10;
    pc::setcolor(place <= experts_shown ? 0 : toolkit::cfg.cedge2);
    pc::outtextxy(x, y, e.substr(0, 32));
    pc::setusercharsize(2, 3, 2, 3);
    pc::setcolor(toolkit::cfg.cedge2);
    if (e.size() > 48) pc::outtextxy(xhig + 52, y + 10, e.substr(48, 8));
    pc::setusercharsize(1, 1, 1, 1);
}

void draw_number(int y, int32_t n) {
    toolkit::loutint(xpre + 10, y, n, 5, 15, 16);
    toolkit::loutint(xpre + 11, y + 1, n, 5, 0, 16);
}

}  // namespace

std::string scoretext(int32_t score) {
    std::string s = toolkit::xstr(static_cast<double>(score), 6, 0);
    return s.size() < 6 ? std::string(6 - s.size(), ' ') + s : s;
}

std::string entrytext(int32_t score, std::string_view quote, std::string_view date) {
    std::string q = padded(std::string(quote), quote_columns).substr(0, quote_columns);
    std::string e = scoretext(score) + " " + q + " " + std::string(date);
    return e.substr(0, entry_length);
}

uint16_t rankof(int32_t score) { return rank_in(experts, scoretext(score)); }

std::string_view next_line(std::string_view text, size_t& pos) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return line;
}

void parsehigh(std::string_view text, Experts& list) {
    list.nhigh = 0;
    size_t pos = 0;
    for (size_t lines = 0; pos < text.size() && list.nhigh < maxhigh && lines < list_line_limit; ++lines) {
        std::string_view line = next_line(text, pos).substr(0, line_length);
        if (!line.starts_with(entry_prefix)) continue;
        list.ahigh[++list.nhigh] = std::string(line.substr(entry_prefix.size(), entry_length));
    }
}

void readhigh() {
    std::optional<std::string> text = read_list_file();
    if (!text) return;  // cannot be read: the list stays as it was
    Experts loaded;
    parsehigh(*text, loaded);
    experts.ahigh = std::move(loaded.ahigh);
    experts.nhigh = loaded.nhigh;
    experts.known = entries_of(experts);
}

void mergehigh(const Experts& ours, Experts& file) {
    std::vector<std::string> now = entries_of(ours);
    for (const std::string& e : beyond(ours.known, now)) remove_entry(file, e);
    for (const std::string& e : beyond(now, ours.known)) insert_into(file, rank_in(file, e.substr(0, 6)), e);
}

bool writehigh() {
    pc::FolderTurn turn(list_file);
    // A file that cannot be read now (gone, say) has nothing to add to ours.
    Experts merged = experts;
    if (std::optional<std::string> text = read_list_file()) {
        merged = Experts{};
        parsehigh(*text, merged);
        mergehigh(experts, merged);
    }
    pc::ReplacingFile out(list_file);
    if (!out.stream()) return false;
    std::string text = listtext(merged);
    // The new list is whole on the disk before the previous one is kept.
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size() || !out.sync()) return false;
    // The newest list matters more than its backup: one that cannot be made
    // (anything at tumblox.hi2 that cannot be replaced) does not keep it out.
    keep_previous();
    if (!out.commit()) return false;
    experts.ahigh = std::move(merged.ahigh);
    experts.nhigh = merged.nhigh;
    experts.known = entries_of(experts);
    return true;
}

std::string datestr2() {
    pc::Date d = pc::get_date();
    std::string day = std::to_string(d.day);
    if (day.size() < 2) day = " " + day;
    std::string year = std::to_string(d.year % 100);
    if (year.size() < 2) year = "0" + year;
    return padded(day + "." + std::to_string(d.month) + "." + year, 8).substr(0, 8);
}

// ---- the program ending while the game-over box is open ----

// The open box as the program's end sees it: the result it will enter, and
// whether the window was closed meanwhile.
struct OpenResult {
    uint16_t rank;
    bool entered;
    const std::string& quote;
    bool closed = false;
};

namespace {

// Closing the window, whenever it comes (while the box's sound plays too),
// finishes the box as Enter does; the box then answers "Quit game".
bool close_after_box() {
    result_box.open->closed = true;
    toolkit::in.key = toolkit::k_enter;
    return false;
}

bool box_closed() { return result_box.open && result_box.open->closed; }

// An end from outside enters the result with the quote as typed so far.
void keep_result() {
    const OpenResult& r = *result_box.open;
    if (!r.entered) return;
    insert_entry(r.rank, entrytext(st.high, r.quote, datestr2()));
    writehigh();
}

bool dialog_done() {
    int16_t act = toolkit::cfg.act;
    int16_t key = toolkit::in.key;
    return act == toolkit::act_new_game || act == toolkit::act_quit_game || key == toolkit::k_esc ||
           key == toolkit::k_enter || box_closed();
}

class HeldResult {
public:
    explicit HeldResult(OpenResult& r) : hold_({close_after_box, keep_result}) { result_box.open = &r; }
    ~HeldResult() { result_box.open = nullptr; }
    HeldResult(const HeldResult&) = delete;
    HeldResult& operator=(const HeldResult&) = delete;

private:
    toolkit::Holding hold_;
};

}  // namespace

bool enterhigh() {
    uint16_t r = rankof(st.high);
    bool entered = r <= experts_shown;
    std::string quote = experts.defhigh;
    bool closed = false;
    {
        OpenResult result{r, entered, quote};
        HeldResult held(result);
        enterquote(quote, 255, entered);
        closed = result.closed;
    }
    if (entered) insert_entry(r, entrytext(st.high, quote, datestr2()));
    return closed;
}

void enterquote(std::string& quote, uint8_t max_length, bool entered) {
    toolkit::savewindow(xmin - 20, ymin + 120, 250, 125, true);
    toolkit::winframe("Game Over", 3);
    draw_headline(entered);
    toolkit::mouse_cursor(true);
    toolkit::discard_events();
    toolkit::cfg.act = 0;
    // The player is asked to type a quote: the field takes the keys from the
    // box's second pass on, as if it had been clicked, so that no letter of
    // the quote reaches a button's hot key.
    bool typing = entered;
    for (;;) {
        if (entered) {
            auto field = typing && !toolkit::wins.first ? toolkit::inputactive : toolkit::input;
            field(20, 50, quote, max_length, 25, toolkit::cfg.cinp, toolkit::cfg.cinpcur, toolkit::cfg.csinp,
                  toolkit::in.esc, true);
            if (!toolkit::wins.first) typing = false;
        }
        toolkit::buttonact(20, 80, 90, 20, "New game", toolkit::cfg.act);
        toolkit::buttonact(130, 80, 90, 20, "Quit game", toolkit::cfg.act);
        if (dialog_done()) break;
        toolkit::wins.first = false;
        if (!typing) toolkit::wait_event();
    }
    toolkit::mouse_cursor(false);
    toolkit::restorewindow();
    if (box_closed()) toolkit::cfg.act = toolkit::act_quit_game;
}

void showhigh() {
    toolkit::activewindow(0);
    select_small_font(1, 1);
    for (uint16_t i = 1; i <= experts_shown; ++i) {
        int y = 19 * i + 40;
        toolkit::boxcol(xhig + 10, y, 189, 19, toolkit::cfg.cwindow);
        uint16_t place = experts.dhigh + i;
        if (place <= experts.nhigh) draw_entry(place, y);
    }
    select_default_font();
}

void showscore() {
    toolkit::boxcol(xpre + 10, 333, 120, 30, toolkit::cfg.cwindow);
    toolkit::boxcol(xpre + 10, 418, 120, 30, toolkit::cfg.cwindow);
    select_small_font(3, 1);
    draw_number(328, st.high);
    draw_number(413, st.level);
    select_default_font();
}

}  // namespace game
