// SPDX-License-Identifier: GPL-2.0-or-later
// Endings that come from outside the program: a signal (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT and every other whose default ends a program) or the loss
// of the display. Their handlers only take note; the machine acts at its
// next poll point, between two steps of the program, so nothing is left
// half-written. The whole signal set-up of the process lives here.
#pragma once

#include <vector>

namespace pc {

// Installs the handlers of the process's signals. Called once by the program's entry.
void install_signal_handlers();

// The signals whose default would end the program and that it ends itself
// instead, keeping what the user made: every catchable one but those that
// report the program's own fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT), which return to the faulting instruction if caught, and
// the write signals, which are ignored.
std::vector<int> ending_signals();

// A write past the file-size limit (ulimit -f) or to a pipe whose reader
// went away (a printer port) would end the program; with the signals
// ignored it fails with EFBIG or EPIPE like a full disk, and each writer
// reports it as the write failure it is. Part of every power-on.
void ignore_write_signals();

// The signal noted and not yet acted on, or 0.
int pending_signal();

// What ends the program from outside: the toolkit keeps what the user made
// and then halts. Without one, the program simply halts.
using OutsideEnd = void (*)(int code);
void set_outside_end(OutsideEnd end);

// Whether the program holds work that closing it would first ask about
// (the editor's unsaved edits). A host whose close cannot wait for the
// program's own question (a browser tab) asks its own while this holds.
using UnsavedWork = bool (*)();
void set_unsaved_work(UnsavedWork check);
bool unsaved_work();

// The host may go away without a further word (a browser tab hidden,
// frozen or closing, which the browser may discard unseen): the program's
// keeper saves what a sudden end would lose, at once, without drawing or
// waiting, since the host calls it from the middle of one of the program's
// waits. The program is told too, once, that it is out of sight: a running
// game pauses.
using Keeper = void (*)();
void set_keeper(Keeper keep);
// Called by the host; does nothing once an end is under way.
void put_away();
// Whether the host put the program away since it last asked; the asking takes the note.
bool put_away_noted();
bool take_put_away();

// Ends the program at once with this exit code, through the outside end.
// Runs once: an ending noted meanwhile changes nothing.
[[noreturn]] void end_from_outside(int code);

// The host lost its display: nothing may touch the window system again.
// Says so on standard error and ends the program from outside with exit
// code 1; the host's halt then leaves without tearing anything down.
[[noreturn]] void display_lost();
constexpr int display_lost_code = 1;

// Called at every poll point: a noted signal ends the program with exit
// code 128 + its number.
void check_signals();

}  // namespace pc
