// SPDX-License-Identifier: GPL-2.0-or-later
// The editor's working file of fixed 81-byte records, and the text reader.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/files.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/editrun.h"

namespace toolkit::edit {

bool TextReader::fill() {
    if (at_ < end_) return true;
    if (left_ == 0 || failed_) return false;
    end_ = std::fread(buffer_.data(), 1, std::min(buffer_.size(), left_), file_);
    at_ = 0;
    left_ -= end_;
    if (std::ferror(file_)) failed_ = true;
    if (end_ == 0) left_ = 0;
    return end_ > 0;
}

// Takes the characters of a line up to its LF, a buffer at a time. A CR that
// ends a piece waits: it is a character when more of the line follows it.
bool TextReader::next(std::string& s, std::size_t max) {
    s.clear();
    bool any = false, cr = false;
    while (fill()) {
        any = true;
        const char* piece = buffer_.data() + at_;
        std::size_t n = end_ - at_;
        const void* lf = std::memchr(piece, '\n', n);
        std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece) : n;
        at_ += lf ? len + 1 : len;
        if (len > 0) {
            if (cr && s.size() < max) s.push_back('\r');
            cr = piece[len - 1] == '\r';
            if (cr) --len;
            s.append(piece, std::min(len, max - std::min(max, s.size())));
        }
        if (lf) break;
    }
    return any;
}

namespace {

// Records moved per chunk, and appended per write while loading: fixed
// buffers whatever the length of the text.
constexpr int32_t chunk_records = 512;
constexpr std::size_t append_records = 1024;
constexpr int64_t record_bytes = edit_record_size;

void to_record(const std::string& line, char* r) {
    std::size_t len = std::min(line.size(), edit_line_length);
    r[0] = static_cast<char>(len);
    std::copy_n(line.begin(), len, r + 1);
    std::fill(r + 1 + len, r + edit_record_size, '\0');
}

std::string from_record(const char* r) {
    std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(r[0]), edit_line_length);
    return std::string(r + 1, len);
}

}  // namespace

bool WorkFile::reuse(const std::string& path) {
    close();
    name_.clear();
    if (!file_.open(path)) return false;
    // Only a file of whole records, at least one, is a working file of ours:
    // an empty one was left by a run that ended before it loaded anything.
    int64_t size = file_.size();
    if (size == 0 || size % record_bytes != 0 || size / record_bytes > INT32_MAX) {
        file_.close();
        return false;
    }
    records_ = static_cast<int32_t>(size / record_bytes);
    failed_ = false;
    return true;
}

namespace {

// The hidden name a working file is built under: ".tumblox.edt.part".
std::string building_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, at) + "." + path.substr(at) + ".part";
}

}  // namespace

bool WorkFile::build(const std::string& path) {
    close();
    path_ = path;
    name_ = building_name(path);
    records_ = 0;
    elsewhere_ = false;
    // The name it is built under is claimed first: another copy building
    // its own holds it. Then no copy can name a new one meanwhile, and the
    // old file under path, unless another copy holds it, is stale.
    pc::Claim claim = pc::claim_file(name_, true);
    elsewhere_ =
        claim == pc::Claim::elsewhere || (claim == pc::Claim::taken && pc::claim_file(path) == pc::Claim::elsewhere);
    if (claim == pc::Claim::taken && !elsewhere_) {
        pc::erase_unclaimed(path);
        // The claimed file itself, emptied of what a killed build left in it.
        if (file_.open(name_) && !file_.resize(0)) file_.close();
    }
    if (!file_.is_open()) {
        if (claim == pc::Claim::taken) pc::erase_unclaimed(name_);
        name_.clear();
    }
    failed_ = !file_.is_open();
    return file_.is_open();
}

bool WorkFile::finish() {
    flush();
    if (!file_.is_open() || failed_ || name_.empty()) return false;
    // On the disk before it has its name, and the name on the disk after,
    // so that a power cut never leaves a file under that name whose records
    // did not all arrive.
    if (!file_.sync() || !pc::rename_over(name_, path_)) {
        failed_ = true;
        return false;
    }
    name_ = path_;
    return true;
}

void WorkFile::abandon() {
    close();
    if (!name_.empty()) pc::erase_unclaimed(name_);
    name_.clear();
}

std::string WorkFile::read(int32_t index) {
    flush();
    char r[edit_record_size];
    if (index < 0 || index >= records_ || !file_.read(index, r, 1)) {
        failed_ = true;
        return {};
    }
    return from_record(r);
}

std::vector<std::string> WorkFile::read_run(int32_t index, int32_t n) {
    flush();
    std::vector<std::string> lines;
    if (n <= 0) return lines;
    std::vector<char> run(static_cast<std::size_t>(n) * edit_record_size);
    if (index < 0 || index + n > records_ || !file_.read(index, run.data(), run.size() / edit_record_size)) {
        failed_ = true;
        return lines;
    }
    for (int32_t i = 0; i < n; ++i) lines.push_back(from_record(run.data() + i * edit_record_size));
    return lines;
}

void WorkFile::write(int32_t index, const std::string& line) {
    flush();
    char r[edit_record_size];
    to_record(line, r);
    if (index < 0 || index > records_ || !file_.write(index, r, 1)) {
        failed_ = true;
        return;
    }
    records_ = std::max(records_, index + 1);
}

void WorkFile::append(const std::string& line) {
    std::size_t at = pending_.size();
    pending_.resize(at + edit_record_size);
    to_record(line, pending_.data() + at);
    if (pending_.size() >= append_records * edit_record_size) flush();
}

void WorkFile::flush() {
    if (pending_.empty()) return;
    auto n = static_cast<int32_t>(pending_.size() / edit_record_size);
    if (!file_.write(records_, pending_.data(), static_cast<std::size_t>(n))) failed_ = true;
    else records_ += n;
    pending_.clear();
}

void WorkFile::move(int32_t from, int32_t to, int32_t n) {
    if (n <= 0 || from == to) return;
    flush();
    if (from < 0 || to < 0 || from + n > records_ || to > records_) {
        failed_ = true;
        return;
    }
    std::vector<char> chunk(static_cast<std::size_t>(std::min(chunk_records, n)) * edit_record_size);
    // Moving towards the end, the last records go first, so none is overwritten before it is read.
    bool backwards = to > from;
    for (int32_t done = 0; done < n && !failed_;) {
        int32_t len = std::min(chunk_records, n - done);
        int32_t offset = backwards ? n - done - len : done;
        auto count = static_cast<std::size_t>(len);
        if (!file_.read(from + offset, chunk.data(), count) || !file_.write(to + offset, chunk.data(), count))
            failed_ = true;
        else records_ = std::max(records_, to + offset + len);
        done += len;
    }
}

bool WorkFile::room_for(int32_t n) {
    flush();
    if (!file_.is_open() || failed_) return false;
    if (n <= records_) return true;
    std::vector<char> empty(static_cast<std::size_t>(n - records_) * edit_record_size, '\0');
    if (file_.write(records_, empty.data(), static_cast<std::size_t>(n - records_))) {
        records_ = n;
        return true;
    }
    // Part of the growth may have been written: the file goes back to whole records.
    if (!file_.resize(records_)) failed_ = true;
    return false;
}

void WorkFile::shorten(int32_t n) {
    flush();
    if (!file_.is_open() || n >= records_) return;
    if (!file_.resize(n)) failed_ = true;
    else records_ = n;
}

void WorkFile::close() {
    flush();
    if (!file_.close()) failed_ = true;
}

}  // namespace toolkit::edit
