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

// Makes a small file hold exactly text: written over from its start and then
// cut to length, created when missing. Cheaper than emptying it first, which
// some file systems (ext4) answer by flushing the file to the disk at once.
// False when it could not be written.
bool overwrite_file(const std::string& name, std::string_view text);

// Deletes a file in the current directory; a missing file is no error.
void erase_file(const std::string& name);

}  // namespace platform
