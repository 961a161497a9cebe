// SPDX-License-Identifier: GPL-2.0-or-later
// The test host: a machine with a virtual clock, scripted input and recorded
// output. Every clock read moves virtual time on by a small step and every
// wait by its length, so the program's busy waits end and runs repeat exactly.
// It behaves as the real devices do: input reaches the machine only when the
// program looks for events (Host::pump), stamped with the time it happened,
// as the window stamps it with the X server's time; the audio device takes
// whole buffers from the queue at its own pace on the virtual clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"

namespace hosts {
using namespace pc;

// What halt() throws in tests instead of ending the process.
struct Halted {
    int code;
};

class HeadlessHost : public Host {
public:
    // The switches that simulate a machine without the needed hardware.
    bool vga = true;
    bool mouse = true;
    bool audio = true;
    int rate = 48000;    // the audio device's rate
    int buffer = 2048;   // the samples it takes at a time
    bool record = true;  // it records what it takes; without, nobody hears the sound
    int64_t clock_step_us = 20;
    // Frames due within a sleep shown as it begins, as the window shows them
    // (off: one look for each, as a recording or a script counts them).
    bool frames_before_sleep = false;

    HeadlessHost();
    // Fresh power-on of the machine, driven by this host.
    void power_on();

    // Virtual local time; set_time also fixes the date.
    void set_time(int year, int month, int day, int hour, int minute, double second);
    int64_t time_us() const { return now_; }

    // Scripted input, each delivered when virtual time reaches now + delay.
    void after(int64_t delay_us, std::function<void()> action);
    // A key press and its release, in BIOS terms (scan << 8 | character).
    void key(uint16_t bios_word, int64_t delay_us = 0);
    void keys(std::initializer_list<uint16_t> words, int64_t gap_us = 1000);
    // Characters typed one after another (code-page-437 bytes).
    void type(const std::string& text, int64_t gap_us = 1000);
    // A press and, 1 ms later, its release (both wait in the mouse driver).
    void click(int x, int y, int button = 0, int64_t delay_us = 0);
    // A tap: press and release handed over in one batch, as a touchpad does.
    void tap(int x, int y, int button = 0, int64_t delay_us = 0);
    bool script_empty() const { return script_.empty(); }
    // The program works for us without looking for events (a long drawing):
    // the clock moves on, input made meanwhile waits for the next look.
    void busy(int64_t us);

    // The audio device stops taking buffers (a suspended sound server) and
    // takes them again, its first at once.
    void stall() { stalled_ = true; }
    void resume();

    int presents() const { return presents_; }
    // Called at every present with the framebuffer as it is shown.
    std::function<void()> presented;
    // The waits in which the program slept, as a window's program wakes from them.
    int sleeps() const { return sleeps_; }
    // The framebuffer as the first present showed it.
    std::vector<uint8_t> first_frame;
    // Every sample the machine queued at rate, while the host records
    // (tests clear it between sounds).
    std::vector<float> queued;
    // What the device took, buffer by buffer, silence where the queue ran
    // short: from the first buffer with sound in it, and silence after the
    // last sound for up to a second.
    std::vector<float> played;
    // The most the device's queue held, in samples.
    size_t most_queued = 0;
    int video_opens() const { return video_opens_; }

    // Writes the framebuffer, seen through the palette and the DAC, as a PNG.
    static bool write_png(const std::string& path);

    bool open_video() override;
    void close_video() override {}
    bool has_mouse() override { return mouse; }
    bool open_audio() override { return audio; }
    int64_t now_us() override;
    int64_t event_time_us() override { return delivering_ ? event_time_ : now_; }
    void pump(int64_t timeout_us) override;
    void present() override;
    bool frame_before_sleep() override { return frames_before_sleep; }
    int audio_rate() override { return rate; }
    int audio_buffer() override { return buffer; }
    bool audio_heard() override { return record; }
    void queue_audio(const float* samples, size_t count) override;
    int64_t audio_pending_us() override;
    void drop_audio(size_t keep) override;
    bool audio_wakes() override { return true; }
    [[noreturn]] void halt(int code) override;

    // The failure switch of a kill: the program stops dead the (after + 1)th
    // time it passes the point, as if killed (halt with 128 + SIGKILL);
    // what it put on the disk so far stays there. Off again at power-on.
    struct Kill {
        std::optional<StopPoint> at;
        int after = 0;
    };
    Kill kill;
    void stop_point(StopPoint point) override;

private:
    struct Event {
        int64_t at;
        uint64_t order;
        std::function<void()> action;
    };
    bool deliver_due();
    void run_device();
    void take_buffer();

    int64_t now_ = 0;
    int sleeps_ = 0;
    bool delivering_ = false;
    int64_t event_time_ = 0;  // the time of the event being handed on
    std::deque<float> device_queue_;
    int64_t next_take_ = 0;  // when the device takes its next buffer
    int64_t take_rest_ = 0;  // what the integer division left of its period
    bool stalled_ = false;
    size_t silence_recorded_ = 0;  // samples of silence at the end of played
    uint64_t next_order_ = 0;
    std::deque<Event> script_;
    int presents_ = 0;
    int video_opens_ = 0;
};

// BIOS words of keys the tests use.
namespace keys {
constexpr uint16_t enter = 0x1C0D, esc = 0x011B, space = 0x3920, backspace = 0x0E08, tab = 0x0F09;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr uint16_t home = 0x4700, end = 0x4F00, pgup = 0x4900, pgdn = 0x5100, del = 0x5300, ins = 0x5200;
constexpr uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00, f9 = 0x4300;
constexpr uint16_t ctrl_s = 0x1F13, ctrl_q = 0x1011, ctrl_p = 0x1910, alt_p = 0x1900, alt_c = 0x2E00;
constexpr uint16_t ctrl_pgup = 0x8400, ctrl_pgdn = 0x7600;
// A character key with the scan code of its position on a US keyboard.
uint16_t ch(char c);
}  // namespace keys

}  // namespace hosts
