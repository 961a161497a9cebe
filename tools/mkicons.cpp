// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the program's icon with its own cell drawing on the test machine and
// writes it in the sizes a desktop asks for:
//
//   mkicons <icon theme directory>
//   mkicons --web <directory>
//
// The first gives <dir>/<n>x<n>/apps/tumblox.png for n = 16, 32, 48, 64, 128,
// 256, and <dir>/scalable/apps/tumblox.svg, the screen pixels themselves.
// The second gives the web page's: tumblox.svg, tumblox-192.png,
// tumblox-512.png and tumblox-maskable.png (opaque, the picture inside the
// circle a launcher may cut it to).
// The picture is four by four cells of the well: a piece falling onto a
// stack, the empty cells left transparent.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "pc/machine.h"
#include "toolkit/screen/startup.h"

namespace {

constexpr int cells = 4;
constexpr int side = cells * game::spix;  // the picture's width and height in screen pixels
static_assert(game::spix == game::zpix, "square cells make a square icon");

// Top row first; shape numbers give the cells' colours, 0 is empty.
constexpr std::array<std::array<uint8_t, cells>, cells> picture = {{
    {0, 4, 0, 0},
    {4, 4, 4, 0},
    {3, 0, 2, 2},
    {3, 3, 3, 2},
}};

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // colour premultiplied by alpha, all 0 to 1
};

// The cells drawn in the top four rows of the well, read back through the
// palette and the DAC.
std::vector<Rgba> draw() {
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) game::block(column + 1, game::zmax - row, picture[row][column]);
    const pc::Graphics& gfx = pc::machine().gfx;
    std::vector<Rgba> out(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (picture[y / game::zpix][x / game::spix] == 0) continue;  // transparent
            const uint8_t c = gfx.screen[(game::ymin + y) * pc::screen_width + game::xmin + x];
            const pc::Rgb& dac = gfx.dac[gfx.palette[c & 15]];
            out[y * side + x] = {dac[0] / 63.0, dac[1] / 63.0, dac[2] / 63.0, 1.0};
        }
    return out;
}

// One path per colour, one rectangle per run of a row's pixels; each pixel
// is one unit of the view box, so the picture scales to any size.
bool write_svg(const std::filesystem::path& path, const std::vector<Rgba>& in) {
    std::map<std::string, std::string> runs;  // colour -> path data
    auto hex = [](double v) {
        char s[3];
        std::snprintf(s, sizeof s, "%02x", static_cast<unsigned>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)));
        return std::string(s);
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side;) {
            const Rgba& p = in[y * side + x];
            int end = x + 1;
            while (end < side && in[y * side + end].a == p.a && in[y * side + end].r == p.r &&
                   in[y * side + end].g == p.g && in[y * side + end].b == p.b)
                ++end;
            if (p.a > 0)
                runs["#" + hex(p.r) + hex(p.g) + hex(p.b)] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                                                              std::to_string(end - x) + "v1h-" +
                                                              std::to_string(end - x) + "z";
            x = end;
        }
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << side << " " << side
        << "\" shape-rendering=\"crispEdges\">\n";
    for (const auto& [colour, d] : runs) out << "<path fill=\"" << colour << "\" d=\"" << d << "\"/>\n";
    out << "</svg>\n";
    return static_cast<bool>(out.flush());
}

// Area-weighted resampling: each output pixel takes the average of the
// picture over the square it covers, so every size is as sharp as it can be.
std::vector<uint8_t> resample(const std::vector<Rgba>& in, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    const double step = static_cast<double>(side) / size;
    for (int oy = 0; oy < size; ++oy)
        for (int ox = 0; ox < size; ++ox) {
            Rgba sum;
            const double y1 = oy * step, y2 = y1 + step, x1 = ox * step, x2 = x1 + step;
            for (int y = static_cast<int>(y1); y < std::min<double>(side, y2); ++y)
                for (int x = static_cast<int>(x1); x < std::min<double>(side, x2); ++x) {
                    const double w = (std::min<double>(x + 1, x2) - std::max<double>(x, x1)) *
                                     (std::min<double>(y + 1, y2) - std::max<double>(y, y1));
                    const Rgba& p = in[y * side + x];
                    sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
                }
            const double area = step * step;
            const double a = sum.a / area;
            auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
            uint8_t* px = &out[(static_cast<size_t>(oy) * size + ox) * 4];
            px[0] = a > 0 ? byte(sum.r / sum.a) : 0;
            px[1] = a > 0 ? byte(sum.g / sum.a) : 0;
            px[2] = a > 0 ? byte(sum.b / sum.a) : 0;
            px[3] = byte(a);
        }
    return out;
}

bool write_png(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The picture at size by size, on black in the middle of a square of
// canvas_size: a maskable icon keeps its picture inside the central circle of
// 80 % of the width, which holds a square of 56 %.
std::vector<uint8_t> on_black(const std::vector<Rgba>& in, int size, int canvas_size) {
    const std::vector<uint8_t> picture = resample(in, size);
    std::vector<uint8_t> out(static_cast<size_t>(canvas_size) * canvas_size * 4, 0);
    const int at = (canvas_size - size) / 2;
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &picture[(static_cast<size_t>(y) * size + x) * 4];
            uint8_t* o = &out[(static_cast<size_t>(y + at) * canvas_size + x + at) * 4];
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
        }
    return out;
}

bool write_or_say(const std::filesystem::path& path, bool written) {
    if (!written) std::fprintf(stderr, "mkicons: cannot write %s\n", path.c_str());
    return written;
}

int write_theme(const std::filesystem::path& theme, const std::vector<Rgba>& icon) {
    const std::filesystem::path scalable = theme / "scalable" / "apps";
    std::error_code made;
    std::filesystem::create_directories(scalable, made);
    if (!write_or_say(scalable / "tumblox.svg", write_svg(scalable / "tumblox.svg", icon))) return 1;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = theme / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (!write_or_say(dir / "tumblox.png", write_png(dir / "tumblox.png", resample(icon, size), size))) return 1;
    }
    return 0;
}

int write_web(const std::filesystem::path& dir, const std::vector<Rgba>& icon) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    constexpr int maskable = 512, inside = 288;
    const bool ok =
        write_or_say(dir / "tumblox.svg", write_svg(dir / "tumblox.svg", icon)) &&
        write_or_say(dir / "tumblox-192.png", write_png(dir / "tumblox-192.png", resample(icon, 192), 192)) &&
        write_or_say(dir / "tumblox-512.png", write_png(dir / "tumblox-512.png", resample(icon, 512), 512)) &&
        write_or_say(dir / "tumblox-maskable.png",
                     write_png(dir / "tumblox-maskable.png", on_black(icon, inside, maskable), maskable));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool web = argc == 3 && std::string(argv[1]) == "--web";
    if (argc != 2 && !web) {
        std::fprintf(stderr, "usage: mkicons <icon theme directory>\n       mkicons --web <directory>\n");
        return 2;
    }
    hosts::HeadlessHost host;
    host.power_on();
    toolkit::graphic();  // graphics mode with the toolkit's palette, as the game draws in it
    const std::vector<Rgba> icon = draw();
    return web ? write_web(argv[2], icon) : write_theme(argv[1], icon);
}
