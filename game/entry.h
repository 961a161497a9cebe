// The program's main body, run once the toolkit has started.
#pragma once

namespace game {

[[noreturn]] void entry();

}  // namespace game
