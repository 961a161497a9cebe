// SPDX-License-Identifier: GPL-2.0-or-later
// The Experts list: the best results with their quotes and dates, its file
// tumblox.hi1 (and the previous version tumblox.hi2), the Experts panel, the
// game-over dialog and the Score and Level numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

constexpr uint16_t maxhigh = 500;    // entries the list holds at most
constexpr size_t entry_length = 60;  // characters of one entry
constexpr size_t line_length = 255;  // characters of a file line that count

struct Experts {
    std::array<std::string, maxhigh + 1> ahigh{};  // entries 1 to nhigh, best first
    uint16_t nhigh = 0;                            // entries in use
    uint16_t dhigh = 0;                            // entries the panel has scrolled past
    std::string defhigh = "I love Fallix !";       // the quote the game-over dialog offers
    // The entries as tumblox.hi1 held them when this copy last read or wrote
    // it: what the list has beyond them is this copy's own, what the file has
    // beyond them another copy's.
    std::vector<std::string> known{};
};

extern Experts& experts;

// The game-over box while it is open, as the program's end sees it.
struct OpenResult;
struct ResultBox {
    OpenResult* open = nullptr;
};

extern ResultBox& result_box;

// Loads the list from tumblox.hi1; a missing file leaves it as it is.
void readhigh();
// Saves the list; the old file becomes tumblox.hi2 only once the new one is
// complete, and a backup that cannot be made does not keep the new list
// from tumblox.hi1. Another copy of the game may have written the file since
// this one read it: the file is read again, in a turn of its own, and this
// copy's new entries go into it by their rank, so that no copy's entries
// are lost; the list becomes the merged one once it is written. Answers
// whether the new file is in place.
bool writehigh();
// Today's date as " 5.3.95  " (8 characters).
std::string datestr2();
// After a game over: ranks st.high, runs the dialog, inserts a top-20 entry.
// Answers whether closing the window finished the dialog: the program is to
// end at once then, with no other box in its way.
bool enterhigh();
// The "Game Over" dialog; edits quote in place when entered is true.
// Leaves toolkit::cfg.act at 113 when the player chose "Quit game".
void enterquote(std::string& quote, uint8_t max_length, bool entered);
void showhigh();
void showscore();

// The pieces of the list, for the file reader, the fuzzer and the tests.
// Entry text: score right-aligned in 6, blank, quote in 40, blank, date.
std::string entrytext(int32_t score, std::string_view quote, std::string_view date);
std::string scoretext(int32_t score);  // the 6-character score column
// Place 1 to nhigh + 1 at which a score would stand in the list.
uint16_t rankof(int32_t score);
// Replaces the list by the "high " lines of a file's text.
void parsehigh(std::string_view text, Experts& list);
// The list of the file as it stands now, with the changes made to ours
// since the file held `known` (entries added, entries fallen off the end).
void mergehigh(const Experts& ours, Experts& file);

// The line of a game file's text that starts at pos, its end CR LF, LF or a
// lone CR; pos moves past the end. The Experts list reads its lines so,
// whichever system wrote them.
std::string_view next_line(std::string_view text, size_t& pos);

}  // namespace game
