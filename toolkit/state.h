// SPDX-License-Identifier: GPL-2.0-or-later
// Everything the toolkit keeps between two calls, in one place: each part's
// state under the name its procedures use (`cfg`, `wins`, `in`, ...), and one
// reset that gives all of it the values the program starts with. A new part
// with a state of its own adds its struct here and gets the reset with it.
#pragma once

#include "toolkit/controls/menu.h"
#include "toolkit/controls/progress.h"
#include "toolkit/controls/slider.h"
#include "toolkit/editor/editor.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

struct ToolkitState {
    SharedState cfg;
    WindowStack wins;
    Input in;
    HotKeys hotkeys;
    MenuState menus;
    SliderState sliders;
    ProgressState progress;
    EditorState editor;
    Photo photo;
    Printer prn;
    Ending ending;
};

// The one object; the names in the parts' headers refer into it.
extern ToolkitState toolkit_state;

// Every part of the toolkit as a new run of the program finds it.
void reset();

}  // namespace toolkit
