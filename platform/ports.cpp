#include "platform/ports.h"

#ifndef TUMBLOX_WITHOUT_PNG
#include <png.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace platform {

bool port_ready(const std::string& device) {
    // Appending creates the file when needed and never truncates what is spooled.
    std::FILE* f = std::fopen(device.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

uint8_t printer_status(const std::string& device) {
    return !device.empty() && port_ready(device) ? printer_status_ready : printer_status_failed;
}

std::string printer_device(int printer) {
    static const std::array<const char*, 3> parallel{"LPT1", "LPT2", "LPT3"};
    if (printer < 0 || printer >= static_cast<int>(parallel.size())) return "";
    return parallel[printer];
}

bool printer_print(int printer, std::span<const uint8_t> bytes) {
    std::string device = printer_device(printer);
    if (device.empty()) return false;
    std::FILE* f = std::fopen(device.c_str(), "ab");
    if (!f) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// ---- PortFile ----

PortFile::PortFile(PortFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

PortFile& PortFile::operator=(PortFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

PortFile::~PortFile() { close(); }

bool PortFile::open(const std::string& device) {
    close();
    if (!device.empty()) file_ = std::fopen(device.c_str(), "wb");
    return file_ != nullptr;
}

void PortFile::write(std::span<const uint8_t> bytes) {
    if (file_) std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void PortFile::write(std::string_view text) {
    if (file_) std::fwrite(text.data(), 1, text.size(), file_);
}

void PortFile::close() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
}

// ---- ReplacingFile ----

namespace {

// The mode a newly created file gets from the process's umask.
mode_t creation_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    std::filesystem::path path(target);
    if (path.filename().empty()) return;  // a directory name, no file
    // mkstemp creates the name exclusively, so it never opens someone else's file.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    temp_ = name.data();
    ::fchmod(fd, creation_mode());
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        discard();
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

bool ReplacingFile::commit() {
    if (!file_) return false;
    bool written = !std::ferror(file_) && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    written = std::fclose(std::exchange(file_, nullptr)) == 0 && written;
    if (!written || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

// ---- print screen ----

namespace {

#ifndef TUMBLOX_WITHOUT_PNG
// The screen as it shows: colour number -> attribute palette -> DAC register,
// 6-bit intensities widened to 8 bits.
std::array<std::array<uint8_t, 3>, 16> shown_colours() {
    const Graphics& g = machine().gfx;
    std::array<std::array<uint8_t, 3>, 16> rgb{};
    for (int c = 0; c < 16; ++c) {
        const Rgb& v = g.dac[g.palette[c]];
        for (int k = 0; k < 3; ++k) rgb[c][k] = static_cast<uint8_t>((v[k] & 63) * 255 / 63);
    }
    return rgb;
}

// Only trivially destructible locals here: libpng reports errors by longjmp.
bool write_rgb_png(std::FILE* out, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, screen_width, screen_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_screen_png(std::FILE* out) {
    auto colours = shown_colours();
    const auto& screen = machine().gfx.screen;
    std::vector<uint8_t> pixels(screen_width * screen_height * 3);
    for (size_t i = 0; i < screen.size() && i < pixels.size() / 3; ++i) {
        const auto& c = colours[screen[i] & 15];
        std::copy(c.begin(), c.end(), pixels.begin() + 3 * i);
    }
    std::vector<png_bytep> rows(screen_height);
    for (int y = 0; y < screen_height; ++y) rows[y] = pixels.data() + y * screen_width * 3;
    return write_rgb_png(out, rows.data());
}

#else
bool write_screen_png(std::FILE*) { return false; }
#endif

}  // namespace

bool save_screen_png(const std::string& path) {
    ReplacingFile file(path);
    return file.stream() && write_screen_png(file.stream()) && file.commit();
}

bool print_screen(const std::string& device) { return !device.empty() && save_screen_png(device + ".png"); }

}  // namespace platform
