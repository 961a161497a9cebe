// The editor's working file of fixed 81-byte records, and the text-line reader.
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"

namespace toolkit::edit {

bool read_text_line(std::FILE* f, std::string& s, size_t max) {
    s.clear();
    bool any = false, cr = false;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        any = true;
        if (c == '\n') break;
        if (cr && s.size() < max) s.push_back('\r');  // a CR inside the line is a character
        cr = c == '\r';
        if (!cr && s.size() < max) s.push_back(static_cast<char>(c));
    }
    return any;
}

namespace {

// Records moved per chunk: a fixed buffer whatever the length of the text.
constexpr int32_t chunk_records = 128;

}  // namespace

bool WorkFile::reuse(const std::string& path) {
    close();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // A file that is not made of whole records is no working file of ours.
    if (ec || size % edit_record_size != 0 || size / edit_record_size > INT32_MAX) return false;
    file_ = std::fopen(path.c_str(), "r+b");
    if (!file_) return false;
    records_ = static_cast<int32_t>(size / edit_record_size);
    path_ = path;
    next_ = -1;
    failed_ = false;
    return true;
}

bool WorkFile::create(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "w+b");
    path_ = path;
    records_ = 0;
    next_ = -1;
    failed_ = !file_;
    return file_ != nullptr;
}

bool WorkFile::seek(int32_t index, bool writing) {
    if (!file_ || failed_ || index < 0 || index > records_ || (!writing && index == records_)) {
        failed_ = true;
        return false;
    }
    // Between a write and a read the stream must be positioned anew.
    if (index != next_ || writing != writing_) {
        if (std::fseek(file_, static_cast<long>(index) * edit_record_size, SEEK_SET) != 0) {
            failed_ = true;
            return false;
        }
    }
    writing_ = writing;
    next_ = index + 1;
    return true;
}

std::string WorkFile::read(int32_t index) {
    std::array<unsigned char, edit_record_size> r{};
    if (!seek(index, false)) return {};
    if (std::fread(r.data(), r.size(), 1, file_) != 1) {
        failed_ = true;
        return {};
    }
    size_t len = std::min<size_t>(r[0], edit_line_length);
    return std::string(reinterpret_cast<const char*>(r.data() + 1), len);
}

void WorkFile::write(int32_t index, const std::string& line) {
    std::array<unsigned char, edit_record_size> r{};
    size_t len = std::min(line.size(), edit_line_length);
    r[0] = static_cast<unsigned char>(len);
    std::copy_n(line.begin(), len, r.begin() + 1);
    if (!seek(index, true)) return;
    if (std::fwrite(r.data(), r.size(), 1, file_) != 1) {
        failed_ = true;
        return;
    }
    records_ = std::max(records_, index + 1);
}

void WorkFile::move(int32_t from, int32_t to, int32_t n) {
    if (n <= 0 || from == to) return;
    std::vector<std::string> chunk;
    chunk.reserve(chunk_records);
    // Moving towards the end, the last records go first, so none is overwritten before it is read.
    bool backwards = to > from;
    for (int32_t done = 0; done < n && !failed_;) {
        int32_t len = std::min(chunk_records, n - done);
        int32_t offset = backwards ? n - done - len : done;
        chunk.clear();
        for (int32_t i = 0; i < len; ++i) chunk.push_back(read(from + offset + i));
        for (int32_t i = 0; i < len; ++i) write(to + offset + i, chunk[i]);
        done += len;
    }
}

void WorkFile::flush() {
    if (file_ && std::fflush(file_) != 0) failed_ = true;
    next_ = -1;
}

void WorkFile::shorten(int32_t n) {
    if (!file_ || n >= records_) return;
    flush();
    std::error_code ec;
    std::filesystem::resize_file(path_, static_cast<uintmax_t>(n) * edit_record_size, ec);
    if (ec) failed_ = true;
    else records_ = n;
}

void WorkFile::close() {
    if (file_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    next_ = -1;
}

}  // namespace toolkit::edit
