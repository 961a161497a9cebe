// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/export/hardcopy.h"

#include <span>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/keyboard.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t esc = 0x1B;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t spacing_24[]{esc, '3', 24};                 // 24/216 inch (9-pin) or 24/180 inch (24-pin)
constexpr uint8_t spacing_default[]{esc, '2'};                // back to 1/6 inch
constexpr uint8_t band9_header[]{esc, 'L', 0x80, 0x02};       // 640 columns, double density
constexpr uint8_t band24_header[]{esc, '*', 33, 0xC0, 0x03};  // 960 columns, 24-pin double density
constexpr uint8_t laser_start[]{esc, 'E', esc, '*', 't', '1', '0', '0', 'R', esc,
                                '&', 'a', '5', 'C', esc, '*', 'r', '1', 'A'};
constexpr uint8_t laser_end[]{esc, '*', 'r', 'B', esc, 'E'};

constexpr int first_parallel_printer = 0;

bool valid_port() { return cfg.printerport >= 1 && cfg.printerport < cfg.printerstr.size(); }

void append(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

bool dot(uint8_t ptype, uint8_t mode, int x, int y) { return prints(ptype, mode, getpixel(x, y)); }

// The message boxes of the printer: on the whole screen, then back.
void printer_message(const char* text) {
    activewindow(0);
    ok(220, 210, text);
    activewindow(wins.oldpwin);
    mouse_cursor(true);
}

// Eight screen rows as 640 columns, the top row in bit 7.
void band9(int band, uint8_t mode, Bytes& out) {
    append(out, band9_header);
    for (int x = 0; x < screen_width; ++x) {
        uint8_t column = 0;
        for (int k = 0; k < 8; ++k)
            if (dot(1, mode, x, 8 * band + k)) column |= prn.mask8[k];
        out.push_back(column);
    }
    out.push_back(line_feed);
}

// Eight screen columns turned clockwise: each pixel three pins high and two
// columns wide, the bottom screen row first.
void band24(int band, uint8_t mode, Bytes& out) {
    append(out, band24_header);
    for (int y = screen_height - 1; y >= 0; --y) {
        uint32_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (dot(2, mode, 8 * band + k, y)) v |= prn.mask24[3 * k] | prn.mask24[3 * k + 1] | prn.mask24[3 * k + 2];
        for (int twice = 0; twice < 2; ++twice) {
            out.push_back(static_cast<uint8_t>(v >> 16));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        }
    }
    out.push_back(line_feed);
}

// One screen row as PCL raster bytes, bit 7 the leftmost pixel.
void laser_row(int y, uint8_t mode, int width, Bytes& out) {
    out.assign((width - 7) / 8 + 1, 0);
    for (int x = 0; x < width; ++x)
        if (dot(1, mode, x, y)) out[x / 8] |= prn.mask8[x % 8];
}

}  // namespace

bool prints(uint8_t ptype, uint8_t mode, int colour) {
    bool marked = ptype == 2 ? colour == cfg.cwindow : colour == 2 || colour == 7 || colour == 15;
    return mode == hardcopy_normal ? !marked : marked;
}

bool printerready() { return valid_port() && printer_status(cfg.printerstr[cfg.printerport]) == printer_status_ready; }

bool hardcopyready(uint8_t ptype) {
    if (ptype == 1) return printer_status(printer_device(first_parallel_printer)) == printer_status_ready;
    return printerready();
}

void printererror() { printer_message("Printer not ready"); }

void printertypeerror() { printer_message("Wrong Printertype"); }

void openlst() {
    if (valid_port()) prn.lst.open(cfg.printerstr[cfg.printerport]);
    else prn.lst.close();
}

bool hardcopy9(uint8_t mode) {
    if (!printer_print(first_parallel_printer, spacing_24)) return false;
    Bytes band;
    for (int b = 0; b < screen_height / 8; ++b) {
        band.clear();
        band9(b, mode, band);
        if (!printer_print(first_parallel_printer, band)) return false;
        if (keypressed()) return true;  // the key stays for the caller
    }
    return printer_print(first_parallel_printer, spacing_default);
}

void hardcopy24(uint8_t mode) {
    prn.lst.write(spacing_24);
    Bytes band;
    for (int b = 0; b < screen_width / 8; ++b) {
        band.clear();
        band24(b, mode, band);
        prn.lst.write(band);
        if (keypressed()) return;
    }
    prn.lst.write(spacing_default);
}

void hardcopylaser(uint8_t mode) {
    int width = getmaxx() + 1;
    std::string header = "\x1B*b" + std::to_string((width - 7) / 8 + 1) + "W";
    prn.lst.write(laser_start);
    Bytes row;
    for (int y = 0; y <= getmaxy(); ++y) {
        laser_row(y, mode, width, row);
        for (int twice = 0; twice < 2; ++twice) {
            prn.lst.write(header);
            prn.lst.write(row);
        }
    }
    prn.lst.write(laser_end);
}

void hardcopy(uint8_t ptype, uint8_t mode) {
    Viewport view = getviewsettings();
    setviewport(0, 0, screen_width - 1, screen_height - 1, false);
    openlst();
    bool sent = true;
    switch (ptype) {
    case 1: sent = hardcopy9(mode); break;
    case 2:
        sent = prn.lst.is_open();
        hardcopy24(mode);
        break;
    case 3:
    case 4:
    case 5:
        sent = prn.lst.is_open();
        hardcopylaser(mode);
        break;
    case 6:
    case 7:
    case 8: printertypeerror(); break;
    case 9: sent = valid_port() && print_screen(cfg.printerstr[cfg.printerport]); break;
    default: break;
    }
    sent = prn.lst.close() && sent;
    setviewport(view.x1, view.y1, view.x2, view.y2, view.clip);
    // A printout that did not reach the port whole (a full disk, a device
    // that failed, a printer that took nothing for its time-out) is not lost
    // without a word. One given up for a close of the window leaves the
    // close to the caller's next poll.
    if (!sent && !close_pending()) printererror();
}

}  // namespace toolkit
