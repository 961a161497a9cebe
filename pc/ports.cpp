// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/ports.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "pc/files.h"
#include "pc/machine.h"
#include "pc/poll.h"
#include "pc/signals.h"

namespace pc {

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
        // What the program drew before the port held it up (the progress
        // strip) shows while it waits.
        present_now();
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

bool print_screen(const std::string& device) { return !device.empty() && save_screen_png(device + ".png"); }

}  // namespace pc
