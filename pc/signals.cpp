// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/signals.h"

#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/replay.h"

namespace pc {

namespace {

// Turns signals, a lost display and a host going away into orderly endings or saves. The handler
// only stores the signal's number in noted; check_signals later takes it, records it and hands 128
// plus the number to end_from_outside, which runs the registered outside end and then halts. The
// callbacks and the ending flag live in the shared machine.
volatile std::sig_atomic_t noted = 0;

// A second signal before the next check overwrites the first, so only the latest is acted on.
extern "C" void note_signal(int sig) { noted = sig; }

}  // namespace

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait in a system call (the printer port's poll, the
    // prompt's read) returns at the signal, and the caller acts on it.
    sa.sa_flags = 0;
    for (int sig : ending_signals()) sigaction(sig, &sa, nullptr);
}

std::vector<int> ending_signals() {
    std::vector<int> sigs{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
#ifdef SIGPOLL
    sigs.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
    sigs.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigs.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
#endif
    return sigs;
}

void ignore_write_signals() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int pending_signal() { return noted; }

void set_outside_end(OutsideEnd end) { machine().outside_end = end; }

void set_unsaved_work(UnsavedWork check) { machine().unsaved_work = check; }

bool unsaved_work() {
    const Machine& m = machine();
    return !m.ending && m.unsaved_work && m.unsaved_work();
}

void set_keeper(Keeper keep) { machine().keeper = keep; }

void put_away() {
    Machine& m = machine();
    if (m.ending) return;
    // Noted before the keeper runs, and even when none is set.
    m.put_away = true;
    if (m.keeper) m.keeper();
}

bool put_away_noted() { return machine().put_away; }

bool take_put_away() { return std::exchange(machine().put_away, false); }

void end_from_outside(int code) {
    Machine& m = machine();
    if (!m.ending) {
        // Set before the callback: a poll point reached inside it returns early, and a nested
        // ending skips straight to halt instead of running the callback again.
        m.ending = true;
        if (m.outside_end) m.outside_end(code);
    }
    halt(code);
}

void display_lost() {
    machine().display_lost = true;
    std::fputs("Tumblox: the connection to the display was lost\n", stderr);
    end_from_outside(display_lost_code);
}

void check_signals() {
    if (machine().ending) return;
    if (noted == 0) {
        // A replay ends where the recorded run's signal ended it.
        if (const int sig = replayed_signal()) end_from_outside(128 + sig);
        return;
    }
    const int sig = noted;
    noted = 0;
    record_signal(sig);
    // SIGTERM, number 15, gives exit code 143.
    end_from_outside(128 + sig);
}

}  // namespace pc
