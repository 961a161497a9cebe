// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/export/pcx.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "pc/files.h"
#include "pc/graph.h"
#include "toolkit/controls/activation.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/controls/inputfield.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

constexpr int pcx_run_limit = 63;
constexpr uint8_t pcx_count_base = 192;

int bits_per_pixel(uint8_t mode) { return mode == photo_bw ? 1 : 4; }

void put16(std::array<uint8_t, pcx_header_size>& h, size_t at, int value) {
    h[at] = static_cast<uint8_t>(value & 0xFF);
    h[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Pixel colours of one screen row, read through the graphics library as one
// image of the row, so a photo costs one copy a row and not a call a pixel.
void read_row(int y, std::vector<uint8_t>& image) {
    int width = getmaxx() + 1;
    image.resize(imagesize(0, y, width - 1, y));
    getimage(0, y, width - 1, y, image.data());
    image.erase(image.begin(), image.end() - width);  // the image's size header
}

// The whole photo in memory, header and every row's runs, so that the file
// takes a single write.
std::vector<uint8_t> photo_bytes(uint8_t mode) {
    const auto header = pcx_header(mode);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Runs of one never grow a row by more than one byte in two.
    const size_t row_bytes = static_cast<size_t>(getmaxx() + 1) * bits_per_pixel(mode) / 8;
    bytes.reserve(bytes.size() + (getmaxy() + 1) * (row_bytes * 2));
    std::vector<uint8_t> line;
    for (int y = 0; y <= getmaxy(); ++y) {
        pcx_scanline(y, mode, line);
        pcx_encode(line, bytes);
    }
    return bytes;
}

// The whole photo into a file that replaces name only once it is complete.
// The name is the player's own: a link is followed to the file it names, as
// the editor's Save As does, so that a photo can be sent elsewhere by a link;
// only a regular file or a new name is replaced, never a folder or a device.
bool write_photo(const std::string& name, uint8_t mode) {
    std::optional<std::string> target = followed(name);
    if (!target || !regular_or_missing(*target)) return false;
    const std::vector<uint8_t> bytes = photo_bytes(mode);
    ReplacingFile file(*target);
    std::FILE* f = file.stream();
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    return file.commit();
}

// The message box in place of the beep. The caller's windows and viewport
// are as they were afterwards, so the dialog that took the photo closes
// onto the right window.
void photo_not_saved(const Viewport& view) {
    uint8_t pwin = wins.pwin, oldpwin = wins.oldpwin;
    activewindow(0);
    ok(220, 210, "Photo not saved");
    wins.pwin = pwin;
    wins.oldpwin = oldpwin;
    setviewport(view.x1, view.y1, view.x2, view.y2, view.clip);
}

// Two pixels a byte, the left one high: eight pixels at a time where the
// machine keeps its bytes least significant first, as a build at -O2 leaves
// the plain loop byte by byte, which took half a photo's time.
void pack_nibbles(const uint8_t* in, size_t pairs, uint8_t* out) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= pairs; i += 4) {
            uint64_t eight;
            std::memcpy(&eight, in + 2 * i, sizeof eight);
            eight &= 0x0F0F0F0F0F0F0F0Full;
            uint64_t packed = ((eight << 4) | (eight >> 8)) & 0x00FF00FF00FF00FFull;  // each pair's byte, spaced
            packed = (packed | packed >> 8) & 0x0000FFFF0000FFFFull;
            const auto four = static_cast<uint32_t>(packed | packed >> 16);
            std::memcpy(out + i, &four, sizeof four);
        }
    }
    for (; i < pairs; ++i) out[i] = static_cast<uint8_t>((in[2 * i] & 15) << 4 | (in[2 * i + 1] & 15));
}

}  // namespace

std::string pcx_name(const std::string& typed) {
    size_t dot = typed.find('.');
    std::string name = dot == std::string::npos ? typed + "." : typed.substr(0, dot + 1);
    return name + "pcx";
}

std::array<uint8_t, 48> pcx_palette(uint8_t mode) {
    std::array<uint8_t, 48> p{};
    std::array<uint8_t, 16> attributes = getpalette();
    for (int i = 0; i < 16; ++i) {
        Rgb c = dac_read(attributes[i]);
        for (int k = 0; k < 3; ++k) p[i * 3 + k] = static_cast<uint8_t>(c[k] * 4);
    }
    if (mode == photo_bw) {
        std::fill(p.begin(), p.begin() + 3, 0);
        std::fill(p.begin() + 3, p.begin() + 6, 252);
    }
    return p;
}

std::array<uint8_t, pcx_header_size> pcx_header(uint8_t mode) {
    std::array<uint8_t, pcx_header_size> h{};
    int b = bits_per_pixel(mode);
    h[0] = 10;  // ZSoft
    h[1] = 5;   // version 3.0 with palette
    h[2] = 1;   // run-length encoded
    h[3] = static_cast<uint8_t>(b);
    put16(h, 8, getmaxx());
    put16(h, 10, getmaxy());
    std::array<uint8_t, 48> palette = pcx_palette(mode);
    std::copy(palette.begin(), palette.end(), h.begin() + 16);
    h[65] = 1;  // one plane, also in colour
    put16(h, 66, (getmaxx() + 1) * b / 8);
    return h;
}

void pcx_scanline(int y, uint8_t mode, std::vector<uint8_t>& line) {
    thread_local std::vector<uint8_t> pixels;  // kept: a photo reads 480 rows in a row
    read_row(y, pixels);
    const size_t width = pixels.size();
    const uint8_t* in = pixels.data();
    if (bits_per_pixel(mode) == 4) {
        line.resize(width / 2);
        pack_nibbles(in, width / 2, line.data());
        return;
    }
    line.assign(width / 8, 0);
    uint8_t* out = line.data();
    for (size_t x = 0; x < width; ++x)
        if (pcx_white(in[x] & 15)) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

void pcx_encode(std::span<const uint8_t> line, std::vector<uint8_t>& out) {
    // Room for the worst case first, so the loop writes through a pointer.
    const size_t start = out.size();
    out.resize(start + 2 * line.size());
    uint8_t* o = out.data() + start;
    const uint8_t* p = line.data();
    const uint8_t* const end = p + line.size();
    while (p < end) {
        const uint8_t value = *p;
        const uint8_t* const limit = p + std::min<ptrdiff_t>(end - p, pcx_run_limit);
        const uint8_t* q = p + 1;
        while (q < limit && *q == value) ++q;
        const auto run = static_cast<uint8_t>(q - p);
        if (run > 1 || value >= pcx_count_base) *o++ = static_cast<uint8_t>(pcx_count_base + run);
        *o++ = value;
        p = q;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

void savepcx(const std::string& name, uint8_t mode) {
    Viewport view = getviewsettings();
    setviewport(0, 0, getmaxx(), getmaxy(), false);
    bool saved = write_photo(name, mode);
    setviewport(view.x1, view.y1, view.x2, view.y2, view.clip);
    if (saved) beep();
    else photo_not_saved(view);
}

void pcxmenu() {
    activewindow(0);
    savewindow(210, 210, 230, 95, true);
    // Its captions stand on the 8-pixel grid, whatever font the caller writes in.
    settextstyle(default_font, 0, 0);
    winframe("Save Photo As", 3);
    mouse_cursor(true);
    std::string name = "noname.pcx";
    for (;;) {
        buttonradio(20, 25, photo.modes, photo.mode, 2);
        input(20, 60, name, 255, 12, cfg.cinp, cfg.cinpcur, cfg.csinp, in.esc, false);
        name = pcx_name(name);
        buttonact(125, 25, 80, 20, "Ok", cfg.act);
        buttonact(125, 52, 80, 20, "Cancel", cfg.act);
        if (cfg.act == act_cancel || cfg.act == act_ok || in.key == k_esc) break;
        wins.first = false;
        wait_event();
    }
    mouse_cursor(false);
    restorewindow();
    if (cfg.act != act_cancel && in.key != k_esc) savepcx(photo.path + name, photo.mode);
    activewindow(wins.oldpwin);
}

}  // namespace toolkit
