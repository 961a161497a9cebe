// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "pc/files.h"
#include "pc/input.h"
#include "pc/machine.h"

namespace hosts {
using namespace pc;

namespace {

// Runs the machine without a window or audio device, on a virtual clock in microseconds that moves
// when the program reads it, is busy or waits in pump. Scripted keys and clicks sit in script_ in
// time order until pump delivers those that are due. Queued sound is taken a buffer at a time as
// the same clock passes each due time. power_on empties the script and the sound records, so input
// has to be scheduled after it.
int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so the 399 makes negative years round down to their era.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The subtraction makes 1 January 1970 day 0: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

}  // namespace

HeadlessHost::HeadlessHost() { set_time(2026, 3, 5, 10, 0, 0); }

void HeadlessHost::power_on() {
    // The reset comes first, so that keep_log is set on the machine that is about to run. The
    // clock is not set back.
    reset(*this);
    kill = Kill{};
    machine().snd.keep_log = true;
    script_.clear();
    queued.clear();
    played.clear();
    most_queued = 0;
    device_queue_.clear();
    silence_recorded_ = 0;
    stalled_ = false;
    next_take_ = now_;
    first_frame.clear();
    presents_ = 0;
    presented = nullptr;
}

void HeadlessHost::set_time(int year, int month, int day, int hour, int minute, double second) {
    now_ = days_from_civil(year, month, day) * 86'400'000'000 +
           (int64_t{hour} * 3600 + int64_t{minute} * 60) * 1'000'000 + static_cast<int64_t>(second * 1e6);
    next_take_ = now_;  // the device's pace goes on from the new time
}

void HeadlessHost::after(int64_t delay_us, std::function<void()> action) {
    // In time order; an event due at the same time as others comes after them.
    int64_t at = now_ + delay_us;
    auto place =
        std::upper_bound(script_.begin(), script_.end(), at, [](int64_t when, const Event& e) { return when < e.at; });
    script_.insert(place, Event{at, next_order_++, std::move(action)});
}

void HeadlessHost::key(uint16_t word, int64_t delay_us) {
    auto scan = static_cast<uint8_t>(word >> 8);
    after(delay_us, [scan, word] {
        key_press(scan, word);
        key_release(scan);
    });
}

void HeadlessHost::keys(std::initializer_list<uint16_t> words, int64_t gap_us) {
    int64_t t = 0;
    // The first key comes one gap from now, not at once: a gap of 50 gives 50, 100, 150.
    for (uint16_t w : words) key(w, t += gap_us);
}

void HeadlessHost::type(const std::string& text, int64_t gap_us) {
    int64_t t = 0;
    for (char c : text) key(keys::ch(c), t += gap_us);
}

void HeadlessHost::click(int x, int y, int button, int64_t delay_us) {
    after(delay_us, [x, y, button] {
        mouse_move(x, y);
        mouse_button(button, true);
    });
    // The release is an event of its own 1 ms later, so the program can see the button held; tap
    // does both in one event.
    after(delay_us + 1000, [button] { mouse_button(button, false); });
}

void HeadlessHost::tap(int x, int y, int button, int64_t delay_us) {
    after(delay_us, [x, y, button] {
        mouse_move(x, y);
        mouse_button(button, true);
        mouse_button(button, false);
    });
}

bool HeadlessHost::open_video() {
    ++video_opens_;
    return vga;
}

int64_t HeadlessHost::now_us() {
    // Each reading moves the clock by clock_step_us, so a loop that polls for a deadline gets
    // there without real waiting.
    now_ += clock_step_us;
    run_device();
    return now_;
}

void HeadlessHost::busy(int64_t us) {
    now_ += us;
    run_device();
}

// Scripted input reaches the machine as the window's does: when the program
// looks, each event with the time it happened.
bool HeadlessHost::deliver_due() {
    bool any = false;
    while (!script_.empty() && script_.front().at <= now_) {
        // The event leaves the queue before its action runs, since an action may schedule more
        // events and so change script_.
        Event e = std::move(script_.front());
        script_.pop_front();
        delivering_ = true;
        event_time_ = e.at;
        e.action();
        delivering_ = false;
        any = true;
    }
    return any;
}

void HeadlessHost::pump(int64_t timeout_us) {
    // When input was delivered the program gets to see it before any time passes.
    if (deliver_due() || timeout_us <= 0) return;
    ++sleeps_;
    int64_t until = now_ + timeout_us;
    // The wait is cut short at the next event: with a timeout of 5000 and an event due in 1200,
    // the clock moves 1200.
    if (!script_.empty()) until = std::min(until, script_.front().at);
    // As the window's device, a take from the queue wakes the program.
    const bool takes = !stalled_ && !device_queue_.empty();
    if (takes) until = std::min(until, std::max(next_take_, now_));
    now_ = until;
    const size_t queued_before = device_queue_.size();
    run_device();
    // Set only if the queue really shrank; a device taking silence does not count as a take.
    if (device_queue_.size() < queued_before) machine().snd.device_took = true;
    deliver_due();
}

void HeadlessHost::present() {
    if (presents_++ == 0) first_frame = machine().gfx.screen;
    if (presented) presented();
}

void HeadlessHost::resume() {
    if (!stalled_) return;
    stalled_ = false;
    // Takes start again from now; otherwise the whole stalled time would be made up in one burst.
    next_take_ = now_;
    take_rest_ = 0;
}

// The device's buffers fall due one after another on the virtual clock.
void HeadlessHost::run_device() {
    // Times here are microseconds multiplied by rate, so the division's remainder can be carried
    // over and the pace does not drift. For instance, a buffer of 512 at rate 44100 lasts 11609 us
    // with 43100 left over for the next one.
    const int64_t period_units = int64_t{buffer} * 1'000'000;
    while (!stalled_ && next_take_ <= now_) {
        // Idle means that nothing is queued and either no sound has been recorded yet or rate
        // samples of silence already follow the last one.
        const bool idle = device_queue_.empty() && (played.empty() || silence_recorded_ >= static_cast<size_t>(rate));
        // An idle device takes nothing worth a buffer at a time: straight to the
        // last buffer due.
        const int64_t skip = idle ? std::max<int64_t>(0, (now_ - next_take_) * rate / period_units - 1) : 0;
        if (!idle) take_buffer();
        const int64_t units = period_units * (skip + 1) + take_rest_;
        next_take_ += units / rate;
        take_rest_ = units % rate;
    }
}

// A short queue is padded with zeros, as a device that runs dry would sound. Silence before the
// first sound is not recorded. With a buffer of 512 and 200 samples left, silence_recorded_
// becomes 312, and 824 after the next empty take.
void HeadlessHost::take_buffer() {
    const size_t n = std::min(device_queue_.size(), static_cast<size_t>(buffer));
    if (record && (n > 0 || !played.empty())) {
        played.insert(played.end(), device_queue_.begin(), device_queue_.begin() + static_cast<long>(n));
        played.insert(played.end(), static_cast<size_t>(buffer) - n, 0.0f);
        silence_recorded_ = n > 0 ? static_cast<size_t>(buffer) - n : silence_recorded_ + static_cast<size_t>(buffer);
    }
    device_queue_.erase(device_queue_.begin(), device_queue_.begin() + static_cast<long>(n));
}

void HeadlessHost::queue_audio(const float* samples, size_t count) {
    if (record) queued.insert(queued.end(), samples, samples + count);
    device_queue_.insert(device_queue_.end(), samples, samples + count);
    most_queued = std::max(most_queued, device_queue_.size());
}

int64_t HeadlessHost::audio_pending_us() { return static_cast<int64_t>(device_queue_.size()) * 1'000'000 / rate; }

void HeadlessHost::drop_audio(size_t keep) {
    // Cuts from the back: the keep samples due next stay, the newest go.
    if (device_queue_.size() > keep) device_queue_.resize(keep);
}

// Leaves the program by an exception, so the stack unwinds to whoever catches Halted.
void HeadlessHost::halt(int code) { throw Halted{code}; }

void HeadlessHost::stop_point(StopPoint point) {
    if (kill.at != point) return;
    // after counts the matching points to let pass: with 2, the third one halts.
    if (kill.after-- > 0) return;
    // Disarmed before the throw, so that a stop point reached later does not halt again. The code
    // is 128 + 9 = 137, as a shell reports a killed process.
    kill.at.reset();
    halt(128 + SIGKILL);
}

bool HeadlessHost::write_png(const std::string& path) { return save_screen_png(path); }

namespace keys {
uint16_t ch(char c) {
    // Scan codes of the US layout; enough for scripted typing.
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const int starts[] = {0x02, 0x10, 0x1E, 0x2C};
    auto u = static_cast<unsigned char>(c);
    char lower = static_cast<char>(std::tolower(u));
    // The row is searched in lower case but the low byte keeps the character given: 'a' becomes
    // 0x1E61 and 'A' 0x1E41. The test of lower is needed because strchr finds the terminating zero
    // when asked for '\0'.
    for (int r = 0; r < 4; ++r)
        if (const char* p = std::strchr(rows[r], lower); p && lower)
            return static_cast<uint16_t>((starts[r] + (p - rows[r])) << 8 | u);
    if (c == ' ') return keys::space;
    return static_cast<uint16_t>(u);  // no key of its own: scan code 0
}
}  // namespace keys

}  // namespace hosts
