/*
 * Sends printer output to files named after the device, all opened through open_port. Status
 * checks and printer_print append and close within one call, so spooled output stays; PortFile
 * truncates on open and holds its stream until close. It remembers a short write in failed_, which
 * close reports along with errors of the final flush.
 */
#include "platform/ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "platform/files.h"

namespace platform {

namespace {

// Opens a port for writing, following a link (to a printer device, say) but
// never waiting in open: a named pipe without a reader does not open.
std::FILE* open_port(const std::string& device, bool append) {
    // O_NONBLOCK makes opening a pipe that nobody reads fail at once instead of waiting for a
    // reader.
    int fd = ::open(device.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) ::close(fd);
    return f;
}

}  // namespace

bool port_ready(const std::string& device) {
    // Appending creates the file when needed and never truncates what is spooled.
    std::FILE* f = open_port(device, true);
    if (!f) return false;
    std::fclose(f);
    return true;
}

uint8_t printer_status(const std::string& device) {
    return !device.empty() && port_ready(device) ? printer_status_ready : printer_status_failed;
}

std::string printer_device(int printer) {
    static const std::array<const char*, 3> parallel{"LPT1", "LPT2", "LPT3"};
    // Numbers such as -1 or 3 give an empty name, which printer_print refuses before opening
    // anything.
    if (printer < 0 || printer >= static_cast<int>(parallel.size())) return "";
    return parallel[printer];
}

bool printer_print(int printer, std::span<const uint8_t> bytes) {
    std::string device = printer_device(printer);
    if (device.empty()) return false;
    std::FILE* f = open_port(device, true);
    if (!f) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its flush can fail
    // too.
    return std::fclose(f) == 0 && written;
}

// ---- PortFile ----

PortFile::PortFile(PortFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), failed_(std::exchange(other.failed_, false)) {}

PortFile& PortFile::operator=(PortFile&& other) noexcept {
    if (this != &other) {
        // The stream held so far must be closed before its pointer is replaced, or it would leak;
        // that close's result is dropped.
        close();
        file_ = std::exchange(other.file_, nullptr);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

PortFile::~PortFile() { close(); }

bool PortFile::open(const std::string& device) {
    close();
    if (!device.empty()) file_ = open_port(device, false);
    return file_ != nullptr;
}

void PortFile::write(std::span<const uint8_t> bytes) {
    if (file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void PortFile::write(std::string_view text) {
    if (file_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

bool PortFile::close() {
    // Taking the flag also clears it, so a later open does not inherit an old failure.
    bool written = !std::exchange(failed_, false);
    if (file_) written = std::fclose(std::exchange(file_, nullptr)) == 0 && written;
    return written;
}

bool print_screen(const std::string& device) { return !device.empty() && save_screen_png(device + ".png"); }

}  // namespace platform
