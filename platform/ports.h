// The printer ports. Each device name ("LPT1", "LPT2", "LPT3", "COM1", "COM2")
// is a spool file of that name in the current directory, which the user can
// send to a real printer (for example with lp -o raw LPT1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The ports' state on the test machine: how long a port may take nothing
// before it counts as not ready, as the PC's printer service timed out.
constexpr int64_t printer_timeout_ms = 10'000;
struct PrinterPorts {
    int64_t timeout_ms = printer_timeout_ms;
};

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

// A file written beside its target under a temporary name (".name.XXXXXX",
// made with mkstemp) and renamed over it only when complete and on the disk,
// the folder synced after the rename so that a power loss cannot undo it,
// so a failed write never leaves half a file behind nor destroys the
// previous good copy. The replacement keeps the permissions of the file it
// replaces; a new file gets the usual ones. Temporary files of the same
// target that a killed write left behind are removed when the next one
// starts. Every writer that replaces a whole file goes through this.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();  // discards the temporary file unless committed

    // Null when the temporary file could not be made.
    std::FILE* stream() const { return file_; }
    // Puts what was written on the disk, the target still untouched; false
    // when not all of it could be written.
    bool sync();
    // Syncs, closes and renames; false on any failure, the target untouched.
    bool commit();

private:
    void discard();
    std::string target_, temp_;
    std::FILE* file_ = nullptr;
};

// A second name of the file from, under a fresh temporary name beside to
// (".name.XXXXXX", the pattern whose leftovers every write of to removes);
// nothing where links cannot be made.
std::optional<std::string> link_beside(const std::string& from, const std::string& to);
// Renames temp over to and syncs the folder; on failure temp is removed.
// When the two were already names of one file, the rename does nothing and
// the temporary name is removed too.
bool rename_over(const std::string& temp, const std::string& to);

// Makes to a complete copy of the regular file from, in one step (a second
// name for it, or a copy through a ReplacingFile where links do not work).
// False, with to as it was, when that cannot be done (from is missing, say);
// the leftovers of an earlier copy that was killed go in any case.
bool keep_copy(const std::string& from, const std::string& to);

// The BIOS print-screen service: the whole screen, as it shows through the
// palette and the DAC, goes to the device as a PNG picture named after it
// with ".png" added (LPT1.png). Written beside it first and renamed when
// complete, so a failed print never leaves half a picture. False on failure.
bool print_screen(const std::string& device);

// The whole screen as it shows, as a PNG picture at path (through a
// temporary file). False on failure.
bool save_screen_png(const std::string& path);

}  // namespace platform
