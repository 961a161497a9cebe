// SPDX-License-Identifier: GPL-2.0-or-later
// A run of the program kept as its inputs, and played back the same. The
// machine's clock is a run clock then: it moves by a fixed step at every read
// and by the whole wait at every look for events, the real clock only pacing
// it, so that the program sees the same ticks at the same steps whenever the
// same inputs come at the same looks. A recording notes each input the
// machine took with the look and the time at which it came; a replay hands
// the same inputs in at the same looks. Every host records alike: the run
// host stands between the machine and whichever host the program has.
//
// The file, a line each ("Tumblox replay 1" first):
//   version 1.0                      the program that recorded it
//   started 2026-03-05 10:00:00.000000   local time of the run's start
//   options ARG...                   the program's parameters, %-escaped
//   file NAME TEXT                   a file of the player's as the run found it, %-escaped
//   data NAME SIZE HASH              a file of the game's data the run found
//   video|mouse|sound 0|1            the machine's checks, as they came out
//   seed N                           the seed the game took
//   T.N LOOK US INPUT...             an input: tick T of the run and its Nth
//                                    input in that tick, the look that handed
//                                    it on, microseconds since the start
//   T.N LOOK US end CODE             the program ended with this exit code
// Inputs: press SCAN WORD|-, text CHAR, release SCAN, move X Y, down B, up B,
// close, signal N (numbers of keys in hexadecimal, the rest in decimal).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/replay_state.h"

namespace pc {

// Every input a host hands to the machine passes here: a plain run takes it,
// a recording notes it and takes it at the end of the look, a replay only
// watches the player's for the Esc Esc that stops it.
void host_input(const HostInput& in);

// The machine takes an input (keyboard.cpp, mouse.cpp).
void take_key_press(uint8_t scan, int bios);
void take_key_text(uint8_t character);
void take_key_release(uint8_t scan);
void take_mouse_move(int x, int y);
void take_mouse_button(int button, bool down, int64_t at_us);

// The exit codes of a replay: it ended as the recording did (the program's
// own code then, 0 after its Quit); the file was refused or the replay went
// another way; the file was cut short and played up to its last whole line;
// the player stopped it (Esc twice, the window's close).
constexpr int replay_refused = 1, replay_cut = 2, replay_stopped = 3;

// Reads a replay file: the recording, or the message that says what is
// wrong with it ("line 27: ...").
struct ReadResult {
    std::optional<Recording> recording;
    std::string error;
};
ReadResult read_recording(const std::string& text, const std::string& version);

// FNV-1a, 64 bits: the final line's hashes.
uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ULL);

// The game's line for the end of a run ("score 1234 level 3"), asked as the
// program ends; the run adds the hashes of the screen and of the files written.
void set_run_summary(RunSummary summary);

// Starts recording into path, a file that must not exist yet, with the
// program's version and the options its run begins with; the machine must
// have been reset onto run_host() first. An empty answer: recording; else
// why not.
std::string start_recording(const std::string& path, const std::string& version,
                            const std::vector<std::string>& options);

// Starts playing the recording back: the run's folder becomes a new
// temporary one with the files the recorded run found (the game's data from
// the current folder); speed 0 runs at the machine's own speed, unpaced.
// An empty answer: replaying; else why not ("line 6: ...").
std::string start_replay(Recording recording, double speed);

// The host that stands between the machine and the real one while a run is
// recorded or replayed; reset(run_host(real)) puts the machine on it.
Host& run_host(Host& real);

// The seed the game takes: from the clock as given, or the recorded one in
// a replay; a recording notes it.
uint32_t run_seed(uint32_t from_clock);

// A recorded signal due at this point of a replay, or 0 (signals.cpp).
int replayed_signal();
// A signal ends the run: a recording notes it.
void record_signal(int sig);

// The program wrote the file path (files.cpp): the final line's hash is of
// the files a run wrote, as they are at its end.
void note_written(const std::string& path);

// The screen as the program leaves it, before the closing that every run
// ends with alike: the one the final line's hash is of.
void keep_final_screen();

// The last line the run printed at its end ("score ... files ..."), for tests.
const std::string& final_line();

// Ends a recording or a replay without a word: part of every power-on.
void end_run();

}  // namespace pc
