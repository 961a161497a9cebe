// SPDX-License-Identifier: GPL-2.0-or-later
// The printer ports. Each device name ("LPT1", "LPT2", "LPT3", "COM1", "COM2")
// is a spool file of that name in the current directory, which the user can
// send to a real printer (for example with lp -o raw LPT1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// Ready when the spool file can be created or written.
bool port_ready(const std::string& device);

// The printer status byte of the BIOS printer service: 90h (not busy,
// selected, no error) when the spool file can be written, else an I/O error
// with time-out (09h).
constexpr uint8_t printer_status_ready = 0x90;
constexpr uint8_t printer_status_failed = 0x09;
uint8_t printer_status(const std::string& device);

// The BIOS printer numbers: 0 to 2 are the parallel ports LPT1 to LPT3;
// any other number names no printer (an empty device name).
std::string printer_device(int printer);

// The BIOS "print character" service for a run of characters: appends them
// to the spool file of the printer, as a printer receives what it is sent.
// False when they could not all be written.
bool printer_print(int printer, std::span<const uint8_t> bytes);

// A port opened as a file for writing: creating or truncating its spool file
// (through a link, which may lead to a printer device: ln -s /dev/usb/lp0 LPT1).
// Writes to a port that did not open are dropped, as on a missing device;
// close answers whether everything written since open reached the port.
// A write never blocks for good: a port that takes nothing for the
// printer's time-out (a jammed printer, a pipe nobody reads) or whose
// reader went away fails, and the rest of the printout is dropped; the
// window's close and the signals are answered all the while.
class PortFile {
public:
    PortFile() = default;
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;
    PortFile(PortFile&& other) noexcept;
    PortFile& operator=(PortFile&& other) noexcept;
    ~PortFile();

    bool open(const std::string& device);
    bool is_open() const { return fd_ >= 0; }
    void write(std::span<const uint8_t> bytes);
    void write(std::string_view text);
    bool close();

private:
    int fd_ = -1;
    bool failed_ = false;
};

// The BIOS print-screen service: the whole screen, as it shows through the
// palette and the DAC, goes to the device as a PNG picture named after it
// with ".png" added (LPT1.png). Written beside it first and renamed when
// complete, so a failed print never leaves half a picture. False on failure.
bool print_screen(const std::string& device);

}  // namespace pc
