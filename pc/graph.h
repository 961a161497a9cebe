// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics library of the 640 x 480 16-colour screen: viewport, solid
// bars, lines, rectangles, pixels, screen images, text in the 8 x 8 bitmap
// font (0) and the small stroked font (2), the palette and the DAC registers.
// Coordinates are relative to the viewport; with clipping on, drawing stays
// inside it, and with clipping off it still stays on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pc/machine.h"

namespace pc {

// The display check and graphics mode.
bool detect_vga();
void initgraph();
void closegraph();  // back to text mode
int getmaxx();
int getmaxy();

void setviewport(int x1, int y1, int x2, int y2, bool clip);
Viewport getviewsettings();

void setcolor(int c);
int getcolor();
void setbkcolor(int c);
constexpr int empty_fill = 0, solid_fill = 1;
void setfillstyle(int pattern, int c);
constexpr int norm_width = 1, thick_width = 3;
void setlinestyle(int thickness);

void bar(int x1, int y1, int x2, int y2);
void line(int x1, int y1, int x2, int y2);
void rectangle(int x1, int y1, int x2, int y2);
void putpixel(int x, int y, int c);
int getpixel(int x, int y);

// A saved rectangle of the screen: its size in bytes, then get and put.
uint32_t imagesize(int x1, int y1, int x2, int y2);
void getimage(int x1, int y1, int x2, int y2, uint8_t* image);
void putimage(int x, int y, const uint8_t* image);

constexpr int default_font = 0, small_font = 2;
void settextstyle(int font, int direction, int size);
void setusercharsize(int mult_x, int div_x, int mult_y, int div_y);
struct TextSettings {
    int font, direction, size;
};
TextSettings gettextsettings();
void outtextxy(int x, int y, std::string_view text);
// Each character of text drawn alone, the k-th (from 0) at (x + k * pitch, y):
// the same pixels as one outtextxy per character, for text laid out on a grid.
void outtextgrid(int x, int y, std::string_view text, int pitch);

// Attribute palette: colour number i shows DAC register palette[i].
void setpalette(int i, int value);
std::array<uint8_t, 16> getpalette();
// DAC colour registers, three 6-bit intensities each.
Rgb dac_read(int reg);
void dac_write(int reg, Rgb rgb);

}  // namespace pc
