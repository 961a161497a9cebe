// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/files.h"
#include "pc/replay.h"

#include <fcntl.h>
#ifndef TUMBLOX_WITHOUT_PNG
#include <png.h>
#endif
#include <sys/file.h>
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

#include "pc/machine.h"

namespace pc {

InputFile::InputFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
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
    note_written(path);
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
    struct stat st {};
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
    return std::all_of(name.begin() + prefix.size(), name.end(), [](unsigned char c) { return std::isalnum(c); });
}

// The file open as fd still stands under path (no one renamed or removed it meanwhile).
bool same_file(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The regular file under path itself (never a link's), to lock: a lock
// works whatever the file may be opened for.
int open_to_lock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

// Waits out the brief lock of another copy's sweep. A system without locks
// leaves files unlocked: the sweeps then see every temporary file as stale.
void lock_shared(int fd) {
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {}
}

// A temporary file goes only when no live writer holds it: taken under a
// lock of its own, it is removed while it still stands under its name.
void remove_unheld(const std::string& path) {
    int fd = open_to_lock(path);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, path)) ::unlink(path.c_str());
    ::close(fd);
}

// Temporary files that a write killed half way left behind: regular files of
// this target's own pattern that no live writer holds, never anything else.
void remove_stale_temps(const fs::path& path) {
    std::string folder = folder_of(path), prefix = temp_prefix(path);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code kind;
        if (is_temp_name(name, prefix) && it->symlink_status(kind).type() == fs::file_type::regular)
            remove_unheld(it->path().string());
    }
}

// A fresh, exclusively created temporary file beside target; -1 on failure.
int make_temp(const fs::path& path, std::string& name) {
    std::string pattern =
        (fs::path(folder_of(path)) / (temp_prefix(path) + std::string(temp_suffix.substr(1)))).string();
    std::vector<char> chars(pattern.begin(), pattern.end());
    chars.push_back('\0');
    int fd = ::mkostemp(chars.data(), O_CLOEXEC);
    if (fd >= 0) name = chars.data();
    return fd;
}

// A temporary file that this writer holds locked. Another copy's sweep may
// take a new file before its lock: then another name is made.
int make_held_temp(const fs::path& path, std::string& name) {
    for (int tries = 0; tries < 8; ++tries) {
        int fd = make_temp(path, name);
        if (fd < 0) return fd;
        lock_shared(fd);
        if (same_file(fd, name)) return fd;
        ::close(fd);
    }
    return -1;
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
    int fd = make_held_temp(path, temp_);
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
    // The data reaches the disk before the name points at it. The file stays
    // open, and so locked, until it has its name: a sweep of another copy
    // never takes it for a killed write's.
    if (!sync() || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    note_written(target_);
    bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    return sync_folder(target_) && closed;
}

bool ReplacingFile::commit_unsynced() {
    if (!file_ || std::ferror(file_) || std::fflush(file_) != 0 || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    return std::fclose(std::exchange(file_, nullptr)) == 0;
}

// ---- locks ----

namespace {

FileLocks& locks() { return machine().locks; }

std::vector<FileLock>::iterator held_at(const std::string& path) {
    return std::find_if(locks().held.begin(), locks().held.end(), [&](const FileLock& h) { return h.path == path; });
}

// The name temp was renamed to (or removed): its lock follows the file, or
// ends with the temporary name.
void renamed(const std::string& temp, const std::string& to, bool done) {
    auto it = held_at(temp);
    if (it == locks().held.end()) return;
    if (done && !it->temporary) {
        it->path = to;
        return;
    }
    ::close(it->fd);
    locks().held.erase(it);
}

}  // namespace

FolderTurn::FolderTurn(const std::string& path) {
    fd_ = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
}

FolderTurn::~FolderTurn() {
    if (fd_ >= 0) ::close(fd_);
}

void release_file(const std::string& path) {
    auto it = held_at(path);
    if (it == locks().held.end()) return;
    ::close(it->fd);
    locks().held.erase(it);
}

Claim claim_file(const std::string& path, bool create) {
    auto held = held_at(path);
    if (held != locks().held.end() && same_file(held->fd, path)) return Claim::taken;
    release_file(path);  // what it named was removed or replaced meanwhile
    for (int tries = 0; tries < 8; ++tries) {
        int fd = open_to_lock(path);
        if (fd < 0 && errno == ENOENT && create)
            fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another copy made it first: it may hold it
            // Something else under that name (a link, say) holds nothing of ours.
            if (!create || errno == ENOENT || ::unlink(path.c_str()) != 0) return Claim::missing;
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (!create || ::unlink(path.c_str()) != 0) return Claim::missing;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return Claim::elsewhere;
        }
        if (same_file(fd, path)) {
            locks().held.push_back({path, fd, false});
            return Claim::taken;
        }
        ::close(fd);  // renamed or removed before the lock: look again
    }
    return Claim::elsewhere;
}

void erase_unclaimed(const std::string& path) {
    Claim claim = claim_file(path);
    if (claim == Claim::elsewhere) return;
    // A file or a link goes as any name would; a folder under the name is
    // not the program's to remove, and stays.
    ::unlink(path.c_str());
    release_file(path);
}

void release_claims() {
    for (const FileLock& h : locks().held) ::close(h.fd);
    locks().held.clear();
}

namespace {

// A second name of from under a fresh temporary name beside path. The file
// is locked before the name appears, so no other copy's sweep takes it for
// a killed write's.
std::optional<std::string> temp_link(const std::string& from, const fs::path& path) {
    int hold = open_to_lock(from);
    if (hold >= 0) lock_shared(hold);
    std::string temp;
    int fd = make_temp(path, temp);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temp.c_str());
    }
    if (fd < 0 || ::link(from.c_str(), temp.c_str()) != 0) {
        if (hold >= 0) ::close(hold);
        return std::nullopt;
    }
    if (hold >= 0) locks().held.push_back({temp, hold, true});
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
        renamed(temp, to, false);
        return false;
    }
    // Two names of one file: the rename did nothing and left the temporary
    // name, which no one else uses.
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0) ::unlink(temp.c_str());
    renamed(temp, to, true);
    note_written(to);
    return sync_folder(to);
}

namespace {

// The whole of in written to out, which then replaces its target.
bool copied(InputFile& in, ReplacingFile& out) {
    std::vector<char> chunk(64 * 1024);
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.stream()))
        if (std::fwrite(chunk.data(), 1, got, out.stream()) != got) return false;
    return !std::ferror(in.stream()) && out.commit();
}

}  // namespace

bool copy_file(const std::string& from, const std::string& to) {
    InputFile in(from);
    ReplacingFile out(to);
    return in.is_open() && out.stream() && copied(in, out);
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
    return out.stream() && copied(in, out);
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

std::optional<std::string> followed(const std::string& typed) {
    constexpr int max_hops = 40;
    fs::path p(typed);
    std::error_code ec;
    for (int hops = 0; hops <= max_hops; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
        fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::nullopt;  // a loop of links
}

FileKind kind_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FileKind::missing : FileKind::other;
    return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
}

bool regular_or_missing(const std::string& path) { return kind_of(path) != FileKind::other; }

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool read_only(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0);
}

}  // namespace pc
