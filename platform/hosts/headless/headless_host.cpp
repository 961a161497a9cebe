/*
 * Runs the machine on a clock that moves only when it is read, waited on or set, so a test decides
 * what happens at which microsecond. Scripted actions sit in one queue sorted by due time; reading
 * the clock and pumping both deliver what has come due. Output is kept in memory: the first
 * presented frame, the samples, and a reckoning of when the queued sound would end.
 */
#include "platform/hosts/headless/headless_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Years are counted from 1 March, which puts the leap day last, in eras of 400 years or 146097
// days. 5 March 2026 gives era 5, yoe 26, doy 4, doe 9500, hence day 20517 since 1 January 1970.
int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

HeadlessHost::HeadlessHost() { set_time(2026, 3, 5, 10, 0, 0); }

void HeadlessHost::power_on() {
    reset(*this);
    machine().snd.keep_log = true;
    script_.clear();
    played.clear();
    first_frame.clear();
    presents_ = 0;
}

void HeadlessHost::set_time(int year, int month, int day, int hour, int minute, double second) {
    now_ = days_from_civil(year, month, day) * 86'400'000'000 +
           (int64_t{hour} * 3600 + int64_t{minute} * 60) * 1'000'000 + static_cast<int64_t>(second * 1e6);
    // Without this, setting the clock back would leave the length of the jump as pending sound.
    // Events already scripted keep their absolute times.
    audio_end_ = now_;
}

void HeadlessHost::after(int64_t delay_us, std::function<void()> action) {
    // In time order; an event due at the same time as others comes after them.
    int64_t at = now_ + delay_us;
    auto place = std::upper_bound(script_.begin(), script_.end(), at,
                                  [](int64_t when, const Event& e) { return when < e.at; });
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
    // The first key waits a gap too: three words at 1000 come at 1000, 2000 and 3000.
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
    now_ += clock_step_us;
    deliver_due();
    return now_;
}

bool HeadlessHost::deliver_due() {
    bool any = false;
    while (!script_.empty() && script_.front().at <= now_) {
        // Taken off the queue before it runs, since an action may script further events or read
        // the clock, which enters this loop again.
        auto action = std::move(script_.front().action);
        script_.pop_front();
        action();
        any = true;
    }
    return any;
}

void HeadlessHost::pump(int64_t timeout_us) {
    if (deliver_due() || timeout_us <= 0) return;
    int64_t until = now_ + timeout_us;
    // Stops at the next event: a wait of 5000 with one due in 2000 moves the clock by 2000.
    if (!script_.empty()) until = std::min(until, script_.front().at);
    now_ = until;
    deliver_due();
}

void HeadlessHost::present() {
    if (presents_++ == 0) first_frame = machine().gfx.screen;
}

void HeadlessHost::queue_audio(const float* samples, size_t count) {
    if (machine().snd.keep_log) played.insert(played.end(), samples, samples + count);
    // Sound queued after a silence starts now, otherwise behind what is pending; 480 samples at
    // 48000 add 10000 microseconds.
    audio_end_ = std::max(audio_end_, now_) + static_cast<int64_t>(count) * 1'000'000 / rate;
}

int64_t HeadlessHost::audio_pending_us() { return std::max<int64_t>(0, audio_end_ - now_); }

void HeadlessHost::halt(int code) { throw Halted{code}; }

bool HeadlessHost::write_png(const std::string& path) { return save_screen_png(path); }

namespace keys {
uint16_t ch(char c) {
    // Scan codes of the US layout; enough for scripted typing.
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const int starts[] = {0x02, 0x10, 0x1E, 0x2C};
    auto u = static_cast<unsigned char>(c);
    char lower = static_cast<char>(std::tolower(u));
    // 'A' is found as 'a' at the start of the third row and gives 0x1E41: the key's scan code with
    // the character as typed.
    for (int r = 0; r < 4; ++r)
        if (const char* p = std::strchr(rows[r], lower); p && lower)
            return static_cast<uint16_t>((starts[r] + (p - rows[r])) << 8 | u);
    if (c == ' ') return keys::space;
    return static_cast<uint16_t>(u);  // no key of its own: scan code 0
}
}  // namespace keys

}  // namespace platform
