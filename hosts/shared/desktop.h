// SPDX-License-Identifier: GPL-2.0-or-later
// The host for the real program, whichever the build has: the SDL window on
// the desktop, the page in a browser. Without any host's own headers.
#pragma once

#include "pc/host.h"

namespace hosts {
using namespace pc;

// The one host of the process: its screen, keyboard and mouse, audio.
Host& desktop_host();

}  // namespace hosts
