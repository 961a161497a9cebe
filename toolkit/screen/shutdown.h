// SPDX-License-Identifier: GPL-2.0-or-later
// The program's ordinary end.
#pragma once

namespace toolkit {

// Ends the program: the closing animation, text mode, the farewell line, the
// editor's working files deleted (but those kept for their edits), exit code 0.
[[noreturn]] void bye();

}  // namespace toolkit
