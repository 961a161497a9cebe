#include "platform/ports.h"

#include <fcntl.h>
#include <poll.h>
#ifndef TUMBLOX_WITHOUT_PNG
#include <png.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the port's wait goes without looking at the window and the
// signals: a close or a signal is answered within it even when it reaches
// another thread of the process.
constexpr int wait_step_ms = 50;

// Opens a port for writing, following a link (to a printer device, say) but
// never waiting: a named pipe without a reader does not open, and writes
// that the port cannot take at once wait in wait_for_port.
int open_port(const std::string& device, bool append) {
    return ::open(device.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
}

// Waits until the port can take more, as the PC's printer service waited
// for a busy printer. False when it took nothing for the printer's time-out
// (it is not ready) or when the user closed the window meanwhile (the
// printout is given up, the close is answered at the next poll). A signal
// ends the program from here, as at any poll point.
bool wait_for_port(int fd, Clock::time_point last_taken) {
    Machine& m = machine();
    const auto timeout = std::chrono::milliseconds(m.ports.timeout_ms);
    for (;;) {
        check_signals();
        m.host->pump(0);
        if (m.close_requested) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_taken + timeout - Clock::now());
        if (left.count() <= 0) return false;
        pollfd port{fd, POLLOUT, 0};
        int ready = ::poll(&port, 1, static_cast<int>(std::min<int64_t>(left.count(), wait_step_ms)));
        // POLLOUT, or POLLERR and POLLHUP, which the next write reports as its failure.
        if (ready > 0) return true;
    }
}

// All of bytes to the port, or false: the port failed (a reader that went
// away gives EPIPE, since SIGPIPE is ignored), or it was not ready.
bool write_port(int fd, std::span<const uint8_t> bytes) {
    Clock::time_point last_taken = Clock::now();
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<size_t>(n));
            last_taken = Clock::now();
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        } else if (!wait_for_port(fd, last_taken)) {
            return false;
        }
    }
    return true;
}

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool port_ready(const std::string& device) {
    // Appending creates the file when needed and never truncates what is spooled.
    int fd = open_port(device, true);
    if (fd < 0) return false;
    ::close(fd);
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
    int fd = open_port(device, true);
    if (fd < 0) return false;
    bool written = write_port(fd, bytes);
    return ::close(fd) == 0 && written;
}

// ---- PortFile ----

PortFile::PortFile(PortFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), failed_(std::exchange(other.failed_, false)) {}

PortFile& PortFile::operator=(PortFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

PortFile::~PortFile() { close(); }

bool PortFile::open(const std::string& device) {
    close();
    if (!device.empty()) fd_ = open_port(device, false);
    return fd_ >= 0;
}

// Once the port failed, the rest of the printout is dropped at once: a port
// that was not ready is not waited for again, write after write.
void PortFile::write(std::span<const uint8_t> bytes) {
    if (fd_ >= 0 && !failed_ && !write_port(fd_, bytes)) failed_ = true;
}

void PortFile::write(std::string_view text) { write(bytes_of(text)); }

bool PortFile::close() {
    bool written = !std::exchange(failed_, false);
    if (fd_ >= 0) written = ::close(std::exchange(fd_, -1)) == 0 && written;
    return written;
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

bool print_screen(const std::string& device) { return !device.empty() && save_screen_png(device + ".png"); }

}  // namespace platform
