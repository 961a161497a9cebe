// SPDX-License-Identifier: GPL-2.0-or-later
// A file of fixed-size records, read and written in place by record number,
// as a random-access file of the system: the editor's working file. It opens
// only a regular file under the name itself, never through a link, and never
// waits for a writer as a named pipe would make it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

class RecordFile {
public:
    explicit RecordFile(std::size_t record_size) : record_size_(record_size) {}
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() { close(); }

    // Opens path for reading and writing; false, and closed, when it is not
    // a regular file of its own (missing, a link, a pipe, a directory).
    bool open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // Its length in bytes when it was opened: a file of whole records or not.
    std::int64_t size() const { return size_; }

    // n records from index on, whole or not at all as far as the caller
    // knows: false when any byte of them did not move.
    bool read(std::int64_t index, char* data, std::size_t n);
    bool write(std::int64_t index, const char* data, std::size_t n);
    // Cuts or extends the file to n records.
    bool resize(std::int64_t n);
    // Puts what was written on the disk.
    bool sync();
    // False when the system reports that the last writes failed.
    bool close();

private:
    std::int64_t offset(std::int64_t index) const;  // in bytes
    std::size_t record_size_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace pc
