// SPDX-License-Identifier: GPL-2.0-or-later
// Two copies of the game in one folder, as a player who starts it twice has
// them: two processes, each the whole program on its own test machine, that
// take turns finishing games and editing the help text. Neither loses what
// the other made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "pc/input.h"
#include "pc/signals.h"
#include "tests/support/program.h"
#include "toolkit/screen/windows.h"

namespace {

namespace keys = hosts::keys;
using test::ms;
using test::second;

constexpr uint8_t editor_window = 7, box_over_editor = 8;

class Copies : public test::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        std::ofstream("tumblox.hlp", std::ios::binary) << "HELP\r\nThe keys of the game.\r\n";
        ASSERT_EQ(::pipe(to_a), 0);
        ASSERT_EQ(::pipe(to_b), 0);
    }

    // Runs one copy in a process of its own; its exit code is the answer of
    // `copy`. It keeps only its ends of the baton's pipes, so that it stops
    // waiting when the other copy ends.
    pid_t start(int* mine, int* other, std::function<int()> copy) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(mine[1]);
            ::close(other[0]);
            pc::install_signal_handlers();
            ::_exit(copy());
        }
        return pid;
    }
    void close_pipes() {
        for (int fd : {to_a[0], to_a[1], to_b[0], to_b[1]}) ::close(fd);
    }

    static int finish(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The baton between the copies: one passes it, the other waits for it.
    static void pass(int* to) {
        char c = 1;
        if (::write(to[1], &c, 1) != 1) ::_exit(90);
    }
    static void await(int* mine) {
        char c = 0;
        if (::read(mine[0], &c, 1) != 1) ::_exit(91);
    }

    // Play mode to the help viewer's editor: the bar, its Help menu, "Help".
    void open_help_editor(int64_t at) {
        host.key(keys::esc, at);
        host.key(keys::ch('h'), at + 100 * ms);
        host.key(keys::enter, at + 200 * ms);
    }
    // Types a letter at the start of the help text and saves it under its own name.
    void edit_and_save(char letter, int64_t at) {
        host.key(keys::ch(letter), at);
        host.key(keys::f2, at + 200 * ms);
        host.key(keys::enter, at + 500 * ms);
    }
    // The game over with this quote, typed at once.
    void game_over_with(const std::string& quote, std::function<void()> after) {
        drop_until_game_over([this, quote, after] {
            host.after(100 * ms, [this, quote] { host.type(quote); });
            host.key(keys::enter, 600 * ms);
            host.after(2 * second, after);
        });
    }

    int to_a[2] = {-1, -1}, to_b[2] = {-1, -1};
};

TEST_F(Copies, twoCopiesTakingTurnsKeepEveryEntryAndEveryEdit) {
    // A: a game over, then an edit of the help text, saved; B takes its turn.
    pid_t a = start(to_a, to_b, [this] {
        bool told = false;
        at_start([this] { await(to_a); });  // B has read the list too
        game_over_with("copy A", [this, &told] {
            open_help_editor(0);
            edit_and_save('a', 800 * ms);
            host.key(keys::esc, 1600 * ms);  // out of the editor: the help is B's to take
            host.after(2 * second, [this, &told] {
                pass(to_b);
                await(to_a);
                // B edits the help now: A is told so and leaves B's working file alone.
                open_help_editor(0);
                host.after(800 * ms, [&told] {
                    told = toolkit::wins.nwin == box_over_editor;
                    if (!told) std::raise(SIGTERM);  // in B's text: no key may change it
                });
                host.key(keys::enter, 900 * ms);
                host.key(keys::esc, 1100 * ms);  // the Help menu, then the bar
                host.key(keys::esc, 1200 * ms);
                host.key(keys::f5, 1400 * ms);
            });
        });
        int code = run();
        pass(to_b);
        return code == 0 && told && !watchdog_fired ? 0 : 1;
    });
    // B read the list before A wrote it; its game ends after A's.
    pid_t b = start(to_b, to_a, [this] {
        bool editing = false;
        at_start([this] {
            pass(to_a);
            await(to_b);
        });
        game_over_with("copy B", [this, &editing] {
            open_help_editor(0);
            edit_and_save('b', 800 * ms);
            host.after(1600 * ms, [this, &editing] {
                editing = toolkit::wins.nwin == editor_window;
                pass(to_a);
                await(to_b);  // A has quit
                host.key(keys::ch('c'), 0);
                host.after(300 * ms, [] { std::raise(SIGHUP); });
            });
        });
        int code = run();
        return code == 128 + SIGHUP && editing && !watchdog_fired ? 0 : 1;
    });
    close_pipes();
    EXPECT_EQ(finish(a), 0) << "A played, edited, and was told the help is B's";
    EXPECT_EQ(finish(b), 0) << "B played, edited, and kept its edit";

    std::string list = read_file("tumblox.hi1");
    EXPECT_NE(list.find("copy A"), std::string::npos) << list;
    EXPECT_NE(list.find("copy B"), std::string::npos) << list;
    EXPECT_EQ(read_file("tumblox.hlp").substr(0, 6), "baHELP") << "both saved edits";
    ASSERT_TRUE(exists("tumblox.edt")) << "A's end left B's working file";
    EXPECT_EQ(read_file("tumblox.edt").substr(0, 8), std::string("\x07"
                                                                 "bcaHELP"))
        << "B's unsaved edit kept";
}

}  // namespace
