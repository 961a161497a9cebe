#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace platform
