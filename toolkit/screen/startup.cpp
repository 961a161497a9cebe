// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/startup.h"

#include <string>

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/files.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/signals.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

// The stage in progress stays on disk, so a start that stops leaves its name.
// The file is made afresh each time, never written through a link that
// someone put in its place. A write-protected disk does not stop the start.
void stage(const char* name) { write_own_file(error_file, std::string(name) + "\r\n"); }

[[noreturn]] void refuse(const char* message) {
    console_clear();
    console_writeln(message);
    console_wait_key();
    halt(1);
}

}  // namespace

bool Is286Able() { return true; }  // no 8086 left to run on

bool initmaus() { return mouse_reset() == 0xFFFF; }

void mouse_cursor(bool show) {
    if (show) mouse_show();
    else mouse_hide();
}

namespace {

// Brings the driver's count to level by single shows and hides.
void pointer_to(int level) {
    const int& count = machine().mouse.counter;
    for (int step = 0; step < 256 && count < level; ++step) mouse_show();
    for (int step = 0; step < 256 && count > level; ++step) mouse_hide();
}

constexpr int hidden_once = -1;

}  // namespace

ModalPointer::ModalPointer() : found_(machine().mouse.counter) { pointer_to(hidden_once); }

ModalPointer::~ModalPointer() { pointer_to(found_); }

// The keyboard controller's byte reaches lastscan through the PC's
// key events; nothing is left to hook or unhook.
void initkey() {}
void exitkey() {}

void graphic() {
    if (!detect_vga()) refuse("You need VGA to run Visual Nodara !");
    initgraph();
    settextstyle(default_font, 0, 0);
    for (int i = 0; i < 16; ++i) setpalette(i, toolkit_palette[i]);
    setbkcolor(0);
    initmaus();
    Window& screen = wins.win[0];
    screen.x = 0;
    screen.y = 0;
    screen.dx = static_cast<uint16_t>(getmaxx());
    screen.dy = static_cast<uint16_t>(getmaxy());
}

void startup() {
    set_outside_end(end_outside);
    set_unsaved_work(toolkit::unsaved_work);
    stage("Processor error");
    if (!Is286Able()) refuse("You need at least an 80286 to run Nodara !");
    stage("Memory error");
    if (maxavail() < 103000)
        refuse(cfg.pmode ? "You need at least 870 KB free Base+XMS memory to run Nodara in Protected Mode !"
                         : "You need at least 445 KB free memory to run Nodara in Real Mode !");
    stage("Mouse error");
    if (!initmaus()) refuse("Mouse or mousedriver not installed !");
    stage("Keyboard interrupt error");
    initkey();
    stage("Graphic error");
    graphic();
}

std::string working_name(const std::string& name) {
    std::string s = name + ".";
    return s.substr(0, s.find('.') + 1) + "edt";
}

}  // namespace toolkit
