// The host for the real program, without the SDL headers that come with it.
#pragma once

#include "platform/host.h"

namespace platform {

// The one SDL host of the process: a window, its keyboard and mouse, audio.
Host& desktop_host();

}  // namespace platform
