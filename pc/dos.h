// SPDX-License-Identifier: GPL-2.0-or-later
// The operating system's services that have no better home in the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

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

// Deletes a file in the current directory; a missing file is no error, and
// one that another copy of the program holds (files.h) stays.
void erase_file(const std::string& name);

// Moments at which a kill, a crash or a power cut leaves a file of the
// program's in a state of its own on the disk. The program passes them as it
// goes; a real computer goes on, the test machine can stop it dead at one.
enum class StopPoint {
    replacement_written,  // a new version written and synced beside the old one
    backup_linked,        // the old version's backup made under a temporary name
    backup_in_place,      // the backup under its own name, the new version not yet
    record_appended,      // one more record of a file being built
};
void stop_point(StopPoint point);

}  // namespace pc
