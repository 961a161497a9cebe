#include "game/entry.h"

#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace game {

using namespace toolkit;

// A first look at the toolkit until the game itself moves in: the desktop,
// two nested windows, and the end on a key.
void entry() {
    platform::erase_file(error_file);
    cfg.faststartc = false;
    boxcol(0, 0, platform::getmaxx(), platform::getmaxy(), 8);
    savewindow(120, 90, 400, 260, true);
    winframe("Tumblox", 3);
    outstr(20, 40, "A falling-block puzzle is on its way.", cfg.cframe, 16);
    outstr(20, 56, "Press any key to leave.", cfg.cscomand, 16);
    savewindow(60, 90, 260, 120, false);
    winframe("Inside", 4);
    outstr(16, 40, "A window inside a window,", cfg.cframe, 16);
    outstr(16, 52, "over the screen it saved.", cfg.cframe, 16);
    outint(16, 72, 1995, 6, 15, 1);
    platform::readkey();
    bye();
}

}  // namespace game
