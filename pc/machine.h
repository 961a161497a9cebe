// SPDX-License-Identifier: GPL-2.0-or-later
// The whole state of the emulated PC: graphics adapter, keyboard controller
// and BIOS buffer, mouse driver, sound card, game controllers, clock, and
// where a recorded or replayed run stands. One struct, so a test starts from
// a machine fresh from power-on by assigning a new one (see reset()). The
// devices' services stand above it and include it; it includes none of them,
// only the headers of their data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/replay_state.h"

namespace pc {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

struct Box {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; empty while x2 < x1
    bool empty() const { return x2 < x1; }
    int64_t area() const { return empty() ? 0 : int64_t{x2 - x1 + 1} * (y2 - y1 + 1); }
    bool holds(int x, int y, int right, int bottom) const { return x >= x1 && y >= y1 && right <= x2 && bottom <= y2; }
    Box joined(const Box& b) const {
        if (empty()) return b;
        if (b.empty()) return *this;
        return {std::min(x1, b.x1), std::min(y1, b.y1), std::max(x2, b.x2), std::max(y2, b.y2)};
    }
};

// The part of the screen that changed since the window last showed it: the
// box around it all, and a few boxes inside it that cover it, so that changes
// far apart (a cell here, a score there, the blanker's two dots) are sent as
// what they are rather than as everything between them.
struct Damage {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // the box around it all; empty while x2 < x1
    static constexpr int max_parts = 4;
    std::array<Box, max_parts> parts{};
    int count = 0;  // parts in use
    Damage() = default;
    Damage(int left, int top, int right, int bottom) { add(left, top, right, bottom); }
    bool empty() const { return x2 < x1; }
    void add(int left, int top, int right, int bottom);
    void all() { add(0, 0, 639, 479); }
    void clear() { *this = Damage{}; }
    void clip(int right, int bottom);  // to 0..right, 0..bottom
};

struct Viewport {
    int x1 = 0, y1 = 0, x2 = screen_width - 1, y2 = screen_height - 1;
    bool clip = true;
};

using Rgb = std::array<uint8_t, 3>;  // 6-bit DAC intensities, 0 to 63

// The DAC as the VGA BIOS loads it for the 16-colour modes: registers 0 to 63
// hold the 64 EGA colours (value bits r'g'b'RGB: 42 for RGB, 21 for r'g'b').
std::array<Rgb, 256> power_on_dac();

struct Graphics {
    std::vector<uint8_t> screen = std::vector<uint8_t>(screen_width * screen_height, 0);
    std::array<uint8_t, 16> palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::array<Rgb, 256> dac = power_on_dac();
    Viewport view;
    uint8_t color = 15;
    uint8_t fill_color = 15;
    int fill_pattern = 1;  // 0 empty (background colour), anything else solid
    uint8_t background = 0;
    int thickness = 1;  // 1 normal, 3 thick
    int font = 0;       // 0 the 8 x 8 bitmap font, 2 the small stroked font
    int direction = 0;
    int char_size = 1;  // 0 for a stroked font: the user size factors apply
    int mult_x = 1, div_x = 1, mult_y = 1, div_y = 1;
    bool graphics_mode = false;
};

struct Keyboard {
    std::deque<uint16_t> buffer;  // BIOS words, scan << 8 | character
    int pending_scan = -1;        // the scan code that the next read returns after a 0
    uint8_t lastscan = 0;
    int held_scan = -1;  // the key that repeats, or -1
    int held_word = -1;  // what it repeats, or -1 (nothing yet)
    int64_t next_repeat_us = 0;
    int delay_code = 1;         // 250 ms x (code + 1)
    int rate_code = 0x0B;       // 10.9 per second
    KeyUse use = KeyUse::game;  // what the program reads the keys for now
};

struct MouseButtonCounts {
    uint16_t presses = 0, releases = 0;
    int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};

// A button going down or up as the host saw it, waiting in the driver until
// the mouse would have reported it.
struct MouseTransition {
    int button = 0;
    bool down = false;
    int x = 0, y = 0;
    int64_t at_us = 0;  // host time of the event
};

// The mouse reported at most one packet per report period, so the driver saw
// each button's transitions at least that far apart.
constexpr int64_t mouse_report_us = 10'000;
constexpr int mouse_buttons = 3;

struct Mouse {
    bool installed = false;
    int counter = -1;  // the pointer shows at 0
    int x = screen_width / 2, y = screen_height / 2;
    uint8_t buttons = 0;
    std::array<MouseButtonCounts, mouse_buttons> count{};
    std::deque<MouseTransition> queue;  // transitions not yet visible, oldest first
    // When each button's last visible transition became visible.
    std::array<int64_t, mouse_buttons> shown_us{INT64_MIN / 2, INT64_MIN / 2, INT64_MIN / 2};
};

// The printer ports: how long a port may take nothing before it counts as
// not ready, as the PC's printer service timed out.
constexpr int64_t printer_timeout_ms = 10'000;
struct PrinterPorts {
    int64_t timeout_ms = printer_timeout_ms;
};

// One sound as it left the machine (recorded for tests and kept short).
struct SoundEvent {
    enum Kind { samples, speaker_flips, tone } kind = samples;
    std::vector<uint8_t> bytes;      // samples: the sample bytes
    std::vector<uint32_t> flips_ns;  // speaker_flips: time from each flip to the next
    int hz = 0, ms = 0;              // tone: frequency and length
};

// A sampled sound as the device's rate made it, kept to be played again.
struct RenderedSound {
    std::vector<uint8_t> bytes;
    int rate = 0;
    std::vector<float> wave;
};

struct Sound {
    bool card = false;
    int rate = 0;    // the audio device's samples a second, 0 until asked
    int buffer = 0;  // what the device takes at a time, in samples
    // The sound being played: from its first piece until it ends.
    bool open = false;
    int64_t start_us = 0;             // when it began
    int64_t lead_us = 0;              // earlier sound still queued then
    int64_t own_us = 0;               // its own length so far
    bool silent = false;              // its time passes without the device (none, or stalled)
    std::vector<float> staged;        // rendered, not yet queued
    size_t staged_from = 0;           // of which queued already
    int64_t stalled_pending_us = -1;  // what a device that stopped taking still held; -1: none stopped
    bool device_took = false;         // the host saw the device take samples (Host::audio_wakes)
    // Each sound takes its own length on the machine's clock and the device
    // only hears it: a recorded or replayed run must not depend on the
    // device's pace, which the file does not hold.
    bool clocked = false;
    // The sampled sound being collected.
    std::vector<uint8_t> run;             // its bytes so far
    size_t run_played = 0;                // of which played (or their time passed)
    size_t emitted = 0;                   // output samples made for those
    std::vector<float> run_wave;          // all of them, to be kept
    int match = -1;                       // the kept sound it began like; -1 none yet, -2 none can
    size_t matched = 0;                   // bytes compared with it
    std::vector<RenderedSound> rendered;  // samples already resampled, newest last
    bool sample_run_open = false;         // dsp_write since the last flush
    int tone_hz = 0;                      // console tone generator, 0 = off
    std::vector<SoundEvent> log;
    bool keep_log = false;  // the headless host records, the real one does not
};

// A game controller's state (gamepad.h).
enum class PadButton : uint8_t { a, b, back, start, up, down, left, right, stick_left, stick_right, count };

// Which keys A and B give: in play A turns (Up) and B drops (Down); in
// menus and dialogs A is Enter and B is Esc. The other buttons give the same
// keys in both: the D-pad the arrows, Start F1, Back Esc.
enum class PadLayout : uint8_t { menus, play };

struct PadHeld {
    int pad = -1;                                           // the host's number for the pad, -1 a free slot
    uint8_t scan[static_cast<int>(PadButton::count)] = {};  // the key each button holds down, 0 none
};

struct Gamepad {
    PadLayout layout = PadLayout::menus;
    PadHeld held[8];  // more pads than that share nothing: their buttons are ignored
};

// A lock this copy holds on one of the player's files (files.h): a claimed
// file's, or that of a file whose second name stands under a temporary one
// until rename_over. Its descriptors are closed by release_claims() before
// a power-on drops them.
struct FileLock {
    std::string path;
    int fd = -1;
    bool temporary = false;
};

struct FileLocks {
    std::vector<FileLock> held{};
};

struct Machine {
    Graphics gfx;
    Keyboard kbd;
    Mouse mouse;
    Sound snd;
    Gamepad pad;
    PrinterPorts ports;
    int64_t host_memory = int64_t{1} << 30;  // what maxavail answers
    std::vector<std::string> args;           // command-line parameters, without the program name
    bool close_requested = false;
    void (*outside_end)(int code) = nullptr;  // signals.h
    bool (*unsaved_work)() = nullptr;         // signals.h
    void (*keeper)() = nullptr;               // signals.h
    bool put_away = false;                    // the host put the program away since it last asked
    bool ending = false;                      // an end from outside is under way
    bool display_lost = false;                // the window system is gone: nothing may touch it
    bool screen_dirty = true;                 // the framebuffer or the DAC changed since the last present
    Damage damage{0, 0, screen_width - 1, screen_height - 1};  // where it changed
    bool pointer_dirty = false;
    int64_t last_present_us = -1'000'000;
    bool frame_shown = false;     // a frame reached the host since power-on
    int empty_polls = 0;          // consecutive polls that found nothing new
    uint32_t input_arrivals = 0;  // key words stored and mouse transitions queued since power-on
    uint32_t arrivals_seen = 0;   // input_arrivals at the previous poll
    bool mouse_due_seen = false;  // a due mouse transition waited at the previous poll
    int32_t last_tick_read = -1;
    int64_t tick_wake_us = 0;  // the program looks at the clock next then; 0: at every tick
    Host* host = nullptr;
    FileLocks locks;   // files.h
    ReplayRun replay;  // replay.h
};

Machine& machine();

// Power-on: a fresh machine driven by host.
void reset(Host& host);

// The host's calls that answer at once and never wait. The page's
// instrumentation for the waits takes every call through the host for one
// that may wait, and would make ready to wait every function that reads the
// clock, shows the screen or feeds the sound; it is told that none of these
// does (hosts/web/CMakeLists.txt). Only pump and halt wait.
// They stay out of line, so that the page's link finds them by name
// whatever its optimiser would inline.
namespace at_once {
[[gnu::noinline]] int64_t now_us();
[[gnu::noinline]] int64_t event_time_us();
[[gnu::noinline]] void present();
[[gnu::noinline]] int audio_rate();
[[gnu::noinline]] int audio_buffer();
[[gnu::noinline]] bool audio_heard();
[[gnu::noinline]] void queue_audio(const float* samples, size_t count);
[[gnu::noinline]] int64_t audio_pending_us();
[[gnu::noinline]] void drop_audio(size_t keep);
[[gnu::noinline]] bool audio_wakes();
}  // namespace at_once

}  // namespace pc
