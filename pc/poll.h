// SPDX-License-Identifier: GPL-2.0-or-later
// The poll loop that drives the machine's devices: every service that waits
// or looks for input comes through it. It presents the screen when due, hands
// the host's events in, repeats held keys and, when the program's busy waits
// find nothing, sleeps until something can change.
#pragma once

#include <cstdint>

namespace pc {

// Called by every poll of the machine's services: presents a changed screen
// (at most 60 times a second) and, when polls keep finding nothing new, waits
// for the next host event up to the next clock tick or other deadline, so the
// program's busy waits cost no processor time. found: this poll saw something.
// Input that arrived since the previous poll is new; input that merely stays
// unread is not, so a loop that waits without reading it (for the next tick,
// say) sleeps all the same, and wakes at once for whatever arrives next.
// The first frame waits for the program's first pause: the start screen is
// drawn in one go, and a frame shown halfway would only delay the whole one.
void poll_point(bool found);

// Waits until the given local time (microseconds, Host::now_us), collecting
// input all the while.
void wait_until(int64_t when_us);
// The same, ending early once done turns true after a look for events.
void wait_until(int64_t when_us, const bool& done);

// Presents at once if anything changed.
void present_now();

// Presents a changed screen when a frame is due (at most 60 times a second),
// as every poll point does: for work that runs long between poll points
// (a printout) and shows its progress meanwhile.
void present_when_due();

}  // namespace pc
