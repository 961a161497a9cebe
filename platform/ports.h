// The printer ports. Each device name ("LPT1", "LPT2", "LPT3", "COM1", "COM2")
// is a spool file of that name in the current directory, which the user can
// send to a real printer (for example with lp -o raw LPT1).
#pragma once

#include <string>

namespace platform {

// Ready when the spool file can be created or written.
bool port_ready(const std::string& device);

}  // namespace platform
