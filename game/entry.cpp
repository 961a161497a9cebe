// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/entry.h"

#include <string>

#include "game/experts.h"
#include "game/fallix.h"
#include "game/keptgame.h"
#include "game/menus.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/replay.h"
#include "pc/signals.h"
#include "toolkit/controls/menu.h"
#include "toolkit/editor/help.h"
#include "toolkit/export/exports.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace game {

using toolkit::cfg;
using toolkit::wins;

namespace {

// Prepares the screen, lists, sound and first game once, then alternates between play and the menu
// bar for the rest of the run. mainloop.editflag decides whether a pass starts with play, and the
// key left in the toolkit's input state decides what the menu does. The loop has no exit of its
// own: the program ends from within a called function.
constexpr int title_x = 520, title_y = 4;

// Too little heap: the text screen says how much there is and what is needed.
void checkmemory() {
    int64_t free = pc::maxavail();
    if (free >= memory_needed) return;
    // Graphics mode has to be left before the message can go to the text console.
    pc::closegraph();
    pc::console_clear();
    pc::console_writeln(std::to_string(free));
    pc::console_writeln(cfg.pmode ? "You need at least 870 KB free Base+XMS memory to run Tumblox in Protected Mode !"
                                  : "You need at least 200 KB free memory to run Tumblox in Real Mode !");
    pc::console_wait_key();
    pc::halt(1);
}

// n is the panel's window number, counted from 1. Window 0, the whole screen, is made current
// again at the end because the next panel's position is in screen coordinates.
void openpanel(const Panel& p, uint8_t n) {
    toolkit::savewindow(p.x, p.y, p.width, p.height, true);
    toolkit::winframe(p.caption, p.bar);
    wins.win[n].back = true;
    if (!p.keep_image) wins.win[n].ref = {};  // never closed: the copy is never needed
    toolkit::activewindow(0);
}

void drawscreen() {
    toolkit::boxcol(0, 0, pc::getmaxx(), pc::getmaxy(), 8);
    for (uint8_t i = 0; i < panels.size(); ++i) openpanel(panels[i], static_cast<uint8_t>(i + 1));
}

uint32_t clockseed() {
    pc::Date d = pc::get_date();
    auto t = static_cast<uint32_t>(pc::bios_ticks());
    // 372 is 12 * 31, so every date gets its own number: day 31 of month 1 adds 62, day 1 of month
    // 2 adds 63. The shift leaves the low 20 bits to the ticks alone, and day bits pushed past bit
    // 31 drop out.
    auto day = static_cast<uint32_t>(d.year * 372 + d.month * 31 + d.day);
    return t ^ (day << 20);
}

void drawmenubar() {
    toolkit::setmenu(mainloop.menu, mainloop.menuact, cfg.pmen, cfg.nmen);
    toolkit::outstr(title_x, title_y, "Tumblox v1.0", cfg.cscomand, 16);
}

void closewindow() { quitgame(); }

}  // namespace

void setupgame() {
    pc::erase_file(toolkit::error_file);
    checkmemory();
    cfg.faststartc = false;
    wins.first = true;
    cfg.pmen = 1;
    cfg.nmen = 2;
    drawscreen();
    cfg.helpfile = "tumblox.hlp";
    // Must precede showhigh, which draws from the list in memory; if the file cannot be read, that
    // list stays as it was.
    readhigh();
    showhigh();
    // Seeded before initgame, so that random choices made for the new game already depend on this
    // seed.
    seedrandom(pc::run_seed(clockseed()));
    initsound();
    setkeyrate(0, 3);
    drawmenubar();
    initgame();
    resumegame();
    // Registered last, so an end during setup does not call keepgame through this hook on a
    // half-prepared game.
    pc::set_keeper([] { keepgame(); });
}

// Esc requests play for the next pass of entry, while Enter opens the menu that cfg.pmen points
// at, 1 for File and 2 for Help. After other keys nothing happens here and entry calls again.
void menumode() {
    auto& in = toolkit::in;
    with_screen_on_top([&] { toolkit::getmenu(mainloop.menu, mainloop.menuact, cfg.pmen, cfg.nmen, in.key); });
    if (in.key == toolkit::k_esc) {
        mainloop.editflag = true;
        toolkit::takemenu(mainloop.menu, mainloop.menuact, cfg.pmen);
    } else if (in.key == toolkit::k_enter) {
        if (cfg.pmen == 1) filemenu();
        else if (cfg.pmen == 2) helpmenu();
    }
}

void entry() {
    setupgame();
    toolkit::set_close_action(closewindow);
    toolkit::install_export_hotkeys();
    toolkit::install_help();
    for (;;) {
        if (mainloop.editflag) {
            fallix();
            // Cleared after play, so whatever fallix left in it is overwritten and the menu keeps
            // control until the flag is set again.
            mainloop.editflag = false;
        }
        menumode();
    }
}

}  // namespace game
