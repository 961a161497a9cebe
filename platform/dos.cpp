#include "platform/dos.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine.h"

namespace platform {

int64_t maxavail() {
    // A flat address space: the host answers for the memory (the test host
    // can pretend to be short of it).
    return machine().host_memory;
}

const std::vector<std::string>& params() { return machine().args; }

void halt(int code) {
    Machine& m = machine();
    m.host->halt(code);
    __builtin_unreachable();  // every host's halt ends the program or throws
}

bool take_close_request() {
    Machine& m = machine();
    bool asked = m.close_requested;
    m.close_requested = false;
    return asked;
}

bool overwrite_file(const std::string& name, std::string_view text) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                   ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    return ::close(fd) == 0 && written;
}

void erase_file(const std::string& name) { std::remove(name.c_str()); }

}  // namespace platform
