// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/state.h"

namespace toolkit {

ToolkitState toolkit_state;

// Bound to members of a static object, so bound before any code runs
// (constant initialisation), whatever order the files start in.
SharedState& cfg = toolkit_state.cfg;
WindowStack& wins = toolkit_state.wins;
Input& in = toolkit_state.in;
HotKeys& hotkeys = toolkit_state.hotkeys;
MenuState& menus = toolkit_state.menus;
SliderState& sliders = toolkit_state.sliders;
ProgressState& progress = toolkit_state.progress;
EditorState& editor = toolkit_state.editor;
Photo& photo = toolkit_state.photo;
Printer& prn = toolkit_state.prn;
Ending& ending = toolkit_state.ending;

void reset() { toolkit_state = ToolkitState{}; }

}  // namespace toolkit
