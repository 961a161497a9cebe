// SPDX-License-Identifier: GPL-2.0-or-later
// The program's first screen on the test machine, as a page shows it before
// a mouse has moved on it (no pointer), written as a PPM picture: what the browser test
// compares the page's canvas with. The clock starts at the given local time,
// as the page's test clock does, so both draw the same pieces.
//   web_first_screen OUT.ppm 2026-03-05T10:00:00.030
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/entry.h"
#include "hosts/headless/headless_host.h"
#include "hosts/shared/picture.h"
#include "pc/machine.h"
#include "toolkit/screen/startup.h"

namespace {

bool write_ppm(const char* path) {
    using namespace pc;
    using namespace hosts;
    using namespace hosts;
    const Machine& m = machine();
    std::vector<uint32_t> picture(screen_width * screen_height);
    const auto colours = shown_colours(m.gfx);
    for (size_t i = 0; i < picture.size(); ++i) {
        const Rgb8& c = colours[m.gfx.screen[i]];
        picture[i] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", screen_width, screen_height);
    for (uint32_t p : picture) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int year, month, day, hour, minute;
    double second;
    if (argc != 3 || std::sscanf(argv[2], "%d-%d-%dT%d:%d:%lf", &year, &month, &day, &hour, &minute, &second) != 6) {
        std::fprintf(stderr, "usage: web_first_screen OUT.ppm YYYY-MM-DDTHH:MM:SS.sss\n");
        return 2;
    }
    static hosts::HeadlessHost host;
    host.set_time(year, month, day, hour, minute, second);
    host.power_on();
    const char* out = argv[1];
    // The paused game waits for a key long before then.
    host.after(3'000'000, [out] { std::exit(write_ppm(out) ? 0 : 1); });
    try {
        toolkit::startup();
        game::entry();
    } catch (const hosts::Halted& h) {
        std::fprintf(stderr, "web_first_screen: the program ended with %d before its first screen\n", h.code);
    }
    return 1;
}
