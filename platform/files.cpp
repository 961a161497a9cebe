// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <fcntl.h>
#ifndef TUMBLOX_WITHOUT_PNG
#include <png.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace platform {

InputFile::InputFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return;
    }
    size_ = static_cast<std::size_t>(st.st_size);
}

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
    InputFile in(path);
    if (!in.is_open() || in.size() > limit) return std::nullopt;
    // The file may have grown since it was measured: read one byte past the limit to see.
    std::string text(limit + 1, '\0');
    std::size_t got = std::fread(text.data(), 1, text.size(), in.stream());
    if (got > limit || std::ferror(in.stream())) return std::nullopt;
    text.resize(got);
    return text;
}

bool write_own_file(const std::string& path, std::string_view text) {
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written;
}

// ---- ReplacingFile ----

namespace {

namespace fs = std::filesystem;

constexpr std::string_view temp_suffix = ".XXXXXX";

// The mode a newly created file gets from the process's umask.
mode_t creation_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A replacement keeps the permissions of the file it replaces.
mode_t replacement_mode(const std::string& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return creation_mode();
}

std::string folder_of(const fs::path& path) {
    return path.parent_path().empty() ? std::string(".") : path.parent_path().string();
}

// The hidden name beside target that its temporary files take: ".name." and
// six letters or digits.
std::string temp_prefix(const fs::path& path) { return "." + path.filename().string() + "."; }

bool is_temp_name(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + temp_suffix.size() - 1 || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](unsigned char c) { return std::isalnum(c); });
}

// Temporary files that a write killed half way left behind: regular files of
// this target's own pattern, never anything else.
void remove_stale_temps(const fs::path& path) {
    std::string folder = folder_of(path), prefix = temp_prefix(path);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code kind;
        if (is_temp_name(name, prefix) && it->symlink_status(kind).type() == fs::file_type::regular)
            ::unlink(it->path().c_str());
    }
}

// A fresh, exclusively created temporary file beside target; -1 on failure.
int make_temp(const fs::path& path, std::string& name) {
    std::string pattern = (fs::path(folder_of(path)) / (temp_prefix(path) + std::string(temp_suffix.substr(1)))).string();
    std::vector<char> chars(pattern.begin(), pattern.end());
    chars.push_back('\0');
    int fd = ::mkostemp(chars.data(), O_CLOEXEC);
    if (fd >= 0) name = chars.data();
    return fd;
}

// Makes a rename last: the folder's entries reach the disk, so a power loss
// cannot bring the old file back. A folder that cannot be opened, or a file
// system that cannot sync one (EINVAL), leaves nothing more to do.
bool sync_folder(const fs::path& path) {
    int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    fs::path path(target);
    if (path.filename().empty()) return;  // a directory name, no file
    remove_stale_temps(path);
    // mkstemp creates the name exclusively, so it never opens someone else's file.
    int fd = make_temp(path, temp_);
    if (fd < 0) return;
    ::fchmod(fd, replacement_mode(target));
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        discard();
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool ReplacingFile::sync() {
    return file_ && !std::ferror(file_) && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
}

bool ReplacingFile::commit() {
    if (!file_) return false;
    // The data reaches the disk before the name points at it.
    bool written = sync();
    written = std::fclose(std::exchange(file_, nullptr)) == 0 && written;
    if (!written || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    return sync_folder(target_);
}

namespace {

// A second name of from under a fresh temporary name beside path.
std::optional<std::string> temp_link(const std::string& from, const fs::path& path) {
    std::string temp;
    int fd = make_temp(path, temp);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    ::unlink(temp.c_str());
    if (::link(from.c_str(), temp.c_str()) != 0) return std::nullopt;
    return temp;
}

}  // namespace

std::optional<std::string> link_beside(const std::string& from, const std::string& to) {
    fs::path path(to);
    if (path.filename().empty()) return std::nullopt;
    remove_stale_temps(path);
    return temp_link(from, path);
}

bool rename_over(const std::string& temp, const std::string& to) {
    if (std::rename(temp.c_str(), to.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Two names of one file: the rename did nothing and left the temporary
    // name, which no one else uses.
    struct stat st{};
    if (::lstat(temp.c_str(), &st) == 0) ::unlink(temp.c_str());
    return sync_folder(to);
}

bool keep_copy(const std::string& from, const std::string& to) {
    fs::path path(to);
    if (path.filename().empty()) return false;
    remove_stale_temps(path);
    InputFile in(from);
    if (!in.is_open()) return false;
    // A second name for the same file: instant, whatever its size.
    if (std::optional<std::string> temp = temp_link(from, path)) return rename_over(*temp, to);
    // Where the file system has no links: a copy that replaces to when complete.
    ReplacingFile out(to);
    if (!out.stream()) return false;
    std::vector<char> chunk(64 * 1024);
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.stream()))
        if (std::fwrite(chunk.data(), 1, got, out.stream()) != got) return false;
    return !std::ferror(in.stream()) && out.commit();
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

}  // namespace platform
