// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/signals.h"

namespace pc {

namespace {

// The longest the wait for a key goes without looking at the signals: one
// that reached another thread of the process is acted on within it.
constexpr int key_wait_step_ms = 100;

}  // namespace

// The text screen is the terminal the program was started from: clearing it
// would wipe what the user had there, so the program's lines simply follow.
void console_clear() {}

// stdio, as iostreams would bring libc++'s locales into the web page.
void console_writeln(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A poll point of its own: Ctrl+C, SIGTERM and a hang-up end the program
// while it waits, and an input that was closed (Ctrl+D, the terminal gone)
// ends the wait as a key would.
void console_wait_key() {
    if (!isatty(STDIN_FILENO)) return;
    char chunk[256];
    for (;;) {
        check_signals();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&in, 1, key_wait_step_ms);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0 || std::memchr(chunk, '\n', static_cast<size_t>(n))) return;
    }
}

}  // namespace pc
