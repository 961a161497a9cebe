// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/ending.h"

#include <algorithm>

#include "pc/dos.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/shutdown.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

bool may_close() {
    if (ending.holders.empty()) return true;
    if (ending.asking) return false;
    Holder h = ending.holders.back();
    if (!h.may_close) return true;
    // Its question needs a window of its own; without one the window stays open.
    if (h.unsaved && h.unsaved() && !room_for_window()) {
        beep();
        return false;
    }
    ending.asking = true;
    bool yes = false;
    {
        // Asked from any dialog's wait, the pointer shown or hidden.
        ModalPointer pointer;
        yes = h.may_close();
    }
    ending.asking = false;
    return yes;
}

bool unsaved_work() {
    return std::any_of(ending.holders.begin(), ending.holders.end(),
                       [](const Holder& h) { return h.unsaved && h.unsaved(); });
}

void keep_file(const std::string& name) { ending.kept.push_back(name); }

namespace {

void keep_all_work() {
    // Innermost first: a box inside an editor is finished before the editor.
    std::vector<Holder> holders = ending.holders;
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        if (it->keep) it->keep();
}

}  // namespace

void erase_working_files() {
    for (const std::string& name : {std::string("english.edt"), std::string("german.edt"), working_name(cfg.helpfile)})
        if (std::find(ending.kept.begin(), ending.kept.end(), name) == ending.kept.end()) pc::erase_file(name);
}

void quit_keeping_work() {
    keep_all_work();
    bye();
}

void end_outside(int code) {
    keep_all_work();
    erase_working_files();
    exitkey();
    pc::halt(code);
}

}  // namespace toolkit
