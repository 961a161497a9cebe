// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/recordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

bool RecordFile::open(const std::string& path) {
    close();
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = st.st_size;
    return true;
}

namespace {

// Repeats a transfer that moved part of the bytes until all have moved;
// false on an error or at the end of the file.
template <class Step>
bool all_bytes(std::size_t bytes, Step step) {
    for (std::size_t done = 0; done < bytes;) {
        ssize_t got = step(done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::int64_t RecordFile::offset(std::int64_t index) const { return index * static_cast<std::int64_t>(record_size_); }

bool RecordFile::read(std::int64_t index, char* data, std::size_t n) {
    std::size_t bytes = n * record_size_;
    auto at = static_cast<off_t>(offset(index));
    return fd_ >= 0 && all_bytes(bytes, [&](std::size_t done) {
               return ::pread(fd_, data + done, bytes - done, at + static_cast<off_t>(done));
           });
}

bool RecordFile::write(std::int64_t index, const char* data, std::size_t n) {
    std::size_t bytes = n * record_size_;
    auto at = static_cast<off_t>(offset(index));
    return fd_ >= 0 && all_bytes(bytes, [&](std::size_t done) {
               return ::pwrite(fd_, data + done, bytes - done, at + static_cast<off_t>(done));
           });
}

bool RecordFile::resize(std::int64_t n) { return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(offset(n))) == 0; }

bool RecordFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool RecordFile::close() {
    if (fd_ < 0) return true;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

}  // namespace pc
