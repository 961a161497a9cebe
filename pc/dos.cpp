// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/dos.h"

#include <cstdio>

#include "pc/files.h"
#include "pc/machine.h"

namespace pc {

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

bool close_pending() { return machine().close_requested; }

void erase_file(const std::string& name) { erase_unclaimed(name); }

void stop_point(StopPoint point) { machine().host->stop_point(point); }

}  // namespace pc
