// SPDX-License-Identifier: GPL-2.0-or-later
// What the user made and has not kept yet, held by an open editor or by the
// game-over box. Closing the window asks the innermost holder before the
// program quits; Ctrl+Q and an end from outside (a signal, a lost display)
// let every holder keep its work, without a question, and end the program.
#pragma once

#include <string>
#include <vector>

namespace toolkit {

struct Holder {
    // Closing the window: true lets the program quit now; false keeps it
    // running (the holder may have arranged to quit later, or been told not to).
    bool (*may_close)() = nullptr;
    // An end from outside: keeps the work on disk, without drawing or waiting.
    void (*keep)() = nullptr;
    // Closing the window would ask first: a close that cannot wait for the
    // answer asks its own question.
    bool (*unsaved)() = nullptr;
};

struct Ending {
    std::vector<Holder> holders;    // innermost last
    std::vector<std::string> kept;  // working files that must survive the end
    bool asking = false;            // a holder's question is open
};

extern Ending& ending;

// Holds the work while it lives.
class Holding {
public:
    explicit Holding(Holder h) { ending.holders.push_back(h); }
    ~Holding() {
        if (!ending.holders.empty()) ending.holders.pop_back();
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

// Asks the innermost holder whether the program may quit now. A close
// request made while its question is open is no second question.
bool may_close();

// Some holder's work would make closing ask first.
bool unsaved_work();

// A working file that an end from outside must not delete.
void keep_file(const std::string& name);

// The working files of the editor that `bye` and an end from outside
// delete: all but the ones kept.
void erase_working_files();

// Ctrl+Q: every holder keeps its work as for an end from outside (the
// Game Over box enters its result, the editor leaves its edits in the
// working file), then `bye`.
[[noreturn]] void quit_keeping_work();

// The toolkit's end from outside: every holder keeps its work, the
// editor's working files that hold nothing to keep are deleted as `bye`
// deletes them, and the program ends with this exit code.
[[noreturn]] void end_outside(int code);

}  // namespace toolkit
