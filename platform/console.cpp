#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace platform {

// The text screen is the terminal the program was started from: clearing it
// would wipe what the user had there, so the program's lines simply follow.
void console_clear() {}

void console_writeln(std::string_view line) {
    std::cout << line << '\n' << std::flush;
}

void console_wait_key() {
    if (!isatty(STDIN_FILENO)) return;
    std::string ignored;
    std::getline(std::cin, ignored);
}

}  // namespace platform
