#include "platform/machine.h"

#include <algorithm>

#include "platform/signals.h"

namespace platform {

namespace {
Machine the_machine;
}  // namespace

std::array<Rgb, 256> power_on_dac() {
    std::array<Rgb, 256> dac{};
    for (int v = 0; v < 64; ++v) {
        auto level = [v](int bright, int dim) {
            return static_cast<uint8_t>(((v >> bright) & 1) * 42 + ((v >> dim) & 1) * 21);
        };
        dac[v] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return dac;
}

void Damage::add(int left, int top, int right, int bottom) {
    if (empty()) {
        *this = {left, top, right, bottom};
        return;
    }
    x1 = std::min(x1, left), y1 = std::min(y1, top);
    x2 = std::max(x2, right), y2 = std::max(y2, bottom);
}

Machine& machine() { return the_machine; }

void reset(Host& host) {
    ignore_write_signals();
    the_machine = Machine{};
    the_machine.host = &host;
}

}  // namespace platform
