// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program on the test machine: the toolkit started, the game's
// main body run with scripted input until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/rig.h"

namespace test {

constexpr int64_t ms = 1000, second = 1'000'000;

class Program : public Rig {
protected:
    void SetUp() override;

    // Runs the program to its end and answers the exit code. A program
    // still running after two minutes of play is closed (watchdog_fired).
    int run();

    // Runs action once, at the first millisecond at which cond holds.
    void when(std::function<bool()> cond, std::function<void()> action);

    // At the first cycle of play mode, once it has drawn the paused game's piece.
    void at_start(std::function<void()> action);

    // From after_us into the paused game on, hard drops stack the pieces in
    // the middle until no new piece fits; then in_dialog runs with the Game
    // Over dialog open.
    void drop_until_game_over(std::function<void()> in_dialog, int64_t after_us = 0);

    // Sample files whose bytes name their event, so the sound log tells which played.
    static void write_samples();
    static std::vector<int> events_played();

    bool watchdog_fired = false;
    std::string output;

private:
    void drop();
    bool dropping_ = false;
};

}  // namespace test
