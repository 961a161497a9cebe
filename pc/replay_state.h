// SPDX-License-Identifier: GPL-2.0-or-later
// Where a recorded or replayed run stands (replay.h): the recording read
// from its file, the inputs of the look under way, the files the run wrote,
// the run host's clock. Part of the machine, so that a power-on starts it
// afresh with the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/host.h"

namespace pc {

// One input from a host, as the machine takes it (input.h).
struct HostInput {
    enum Kind : uint8_t { press, text, release, move, button, close, signal } kind = press;
    int a = 0, b = 0;   // press: scan, BIOS word (-1 none); text: character; release: scan;
                        // move: x, y; button: button, down; signal: its number
    int64_t at_us = 0;  // button: the host's time of it
};

// What a replay file holds, read and checked whole before anything runs.
struct Recording {
    std::string version;
    int64_t start_us = 0;
    std::vector<std::string> options;
    struct File {
        std::string name, bytes;
    };
    std::vector<File> files;
    struct Data {
        std::string name;
        uint64_t size = 0, hash = 0;
        int line = 0;
    };
    std::vector<Data> data;
    std::optional<bool> video, mouse, sound;
    std::optional<uint32_t> seed;
    struct Input {
        uint64_t look = 0;
        int64_t us = 0;  // since the start
        HostInput in;
        int line = 0;
    };
    std::vector<Input> inputs;
    std::optional<Input> end;  // its in.a: the exit code
    int last_line = 0;         // the last whole line read
    bool cut = false;          // no end line: a run that was cut short (a crash, a power cut)
};

// The game's line for the end of a run (set_run_summary in replay.h).
using RunSummary = std::string (*)();

struct ReplayRun {
    enum class Mode { plain, recording, replaying };
    Mode mode = Mode::plain;
    // What a power-on keeps: the host the run host stands on, named before
    // the reset onto the run host, and the game's summary line.
    struct Links {
        Host* real = nullptr;
        RunSummary summary = nullptr;
    };
    Links links;
    int fd = -1;  // the recording
    bool write_failed = false;
    std::string path;              // the recording's name
    std::vector<HostInput> batch;  // recording: the inputs of the look under way
    int64_t stamp_tick = -1;       // the tick of the last input noted
    int stamp_order = 0;           // and how many it had
    Recording rec;                 // replaying
    size_t next = 0;               // the next input of rec
    double speed = 1;
    std::string home;  // replaying: where it began, and its folder
    std::string folder;
    std::set<std::string> written;  // the files the run wrote, by the names it gave them
    std::string final_line;
    int escapes = 0;
    int64_t first_escape_us = 0;
    bool stopped = false;  // the player stopped the replay
    std::string stop_reason;
    std::vector<uint8_t> final_screen;  // kept before the closing; empty: the screen at the end
    // The run host's clock, set as a recording or a replay starts.
    int64_t now_us = 0;
    int64_t real_start_us = 0;
    uint64_t looks = 0;
};

}  // namespace pc
