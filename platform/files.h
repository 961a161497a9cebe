// Files as the program's readers open them. A name in the game's folder can
// stand for anything a user put there: a named pipe, a device, a directory or
// a file of gigabytes. Readers get a regular file or nothing, never block in
// open, and never read more than a valid file of theirs can hold.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A regular file open for reading; anything else (missing, unreadable, a
// pipe, a device, a socket, a directory) does not open.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool is_open() const { return file_ != nullptr; }
    std::FILE* stream() const { return file_; }
    // The file's size when it was opened.
    std::size_t size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
};

// The whole content of a regular file of at most limit bytes; nothing when it
// does not open (as above) or is larger than that.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit);

// Writes a file the program keeps for itself under a fixed name: whatever
// stands under that name (a file, a link to somewhere else) is removed, and
// the file is created afresh, never through a link nor into one that
// appeared meanwhile. False when it could not be written whole.
bool write_own_file(const std::string& path, std::string_view text);

}  // namespace platform
