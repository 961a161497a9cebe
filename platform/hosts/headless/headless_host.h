// The test host: a machine with a virtual clock, scripted input and recorded
// output. Every clock read moves virtual time on by a small step and every
// wait by its length, so the program's busy waits end and runs repeat exactly.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace platform {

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
    int rate = 48000;  // the audio device's rate
    int64_t clock_step_us = 20;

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

    int presents() const { return presents_; }
    // The framebuffer as the first present showed it.
    std::vector<uint8_t> first_frame;
    // Every sample the machine queued at rate, while the machine keeps its
    // sound log (tests clear it between sounds).
    std::vector<float> played;
    int video_opens() const { return video_opens_; }

    // Writes the framebuffer, seen through the palette and the DAC, as a PNG.
    static bool write_png(const std::string& path);

    bool open_video() override;
    void close_video() override {}
    bool has_mouse() override { return mouse; }
    bool open_audio() override { return audio; }
    int64_t now_us() override;
    int64_t event_time_us() override { return now_; }
    void pump(int64_t timeout_us) override;
    void present() override;
    int audio_rate() override { return rate; }
    void queue_audio(const float* samples, size_t count) override;
    int64_t audio_pending_us() override;
    [[noreturn]] void halt(int code) override;

private:
    struct Event {
        int64_t at;
        uint64_t order;
        std::function<void()> action;
    };
    bool deliver_due();

    int64_t now_ = 0;
    int64_t audio_end_ = 0;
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

}  // namespace platform
