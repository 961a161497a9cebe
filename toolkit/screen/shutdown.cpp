// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/shutdown.h"

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/replay.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

// The closing animation needs a little time per step to be seen at all.
void pace() { delay_ms(1); }

void closing_animation() {
    activewindow(0);
    mouse_cursor(false);
    setcolor(cfg.cframe);
    // Rows close in from the top and bottom edges: the last step, i = 238, draws rows 238 and 241
    // and leaves 239 and 240 for the next loop.
    for (int i = 0; i <= 238; ++i) {
        line(0, i, 639, i);
        line(0, 479 - i, 639, 479 - i);
        pace();
    }
    // The two middle rows close from both ends; at i = 319 the halves 0 to 319 and 320 to 639
    // meet.
    for (int i = 0; i <= 319; ++i) {
        line(0, 239, i, 239);
        line(639 - i, 239, 639, 239);
        line(0, 240, i, 240);
        line(639 - i, 240, 639, 240);
        pace();
    }
    setcolor(cfg.cedge1);
    rectangle(319, 239, 320, 240);
    delay_ms(1000);
}

}  // namespace

void bye() {
    pc::keep_final_screen();
    if (params().empty() && !cfg.faststartc) closing_animation();
    closegraph();
    console_writeln("Have a nice day !");
    // Spares the names in `ending.kept`, so holders must have kept their work before `bye` runs,
    // as `quit_keeping_work` sees to.
    erase_working_files();
    exitkey();
    halt(0);
}

}  // namespace toolkit
