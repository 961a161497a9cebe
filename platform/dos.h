// The operating system's services that have no better home in the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest free block of the heap, in bytes.
int64_t maxavail();

// Command-line parameters, without the program name.
const std::vector<std::string>& params();

// Ends the program with an exit code; never returns.
[[noreturn]] void halt(int code);

// True once after the user asked to close the program's window.
bool take_close_request();
// The same without taking it: loops that do not handle it end for it.
bool close_pending();

// Deletes a file in the current directory; a missing file is no error.
void erase_file(const std::string& name);

}  // namespace platform
