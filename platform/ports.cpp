#include "platform/ports.h"

#include <cstdio>

namespace platform {

bool port_ready(const std::string& device) {
    // Appending creates the file when needed and never truncates what is spooled.
    std::FILE* f = std::fopen(device.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace platform
