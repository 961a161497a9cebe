// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "pc/files.h"
#include "pc/machine.h"
#include "pc/signals.h"

namespace pc {

namespace {

// The trailing space is part of the mark: read_recording cuts this prefix off and hands the rest
// to number, which refuses a leading blank.
constexpr const char* magic = "Tumblox replay ";
// start_recording writes this number and read_recording accepts no other, so a change in the
// meaning of the lines needs a new one.
constexpr int format = 1;
// The clock's step at every read, as on the test machine: small beside a
// tick, and never zero, so a loop that waits for the clock sees it move.
constexpr int64_t clock_step_us = 20;
constexpr int64_t us_per_day = 86'400'000'000;
// The player's files a recording carries; the game's data it names only.
constexpr const char* player_files[] = {"tumblox.hi1", "tumblox.hi2", "tumblox.sav"};
// read_recording keeps its own list of the names it accepts; a name added here must be added there
// too, or new recordings are refused as naming an unknown data file.
constexpr const char* data_files[] = {"tumblox.hlp", "tumblox1", "tumblox2", "tumblox3",
                                      "tumblox4",    "tumblox5", "tumblox6"};
constexpr size_t largest_player_file = 1 << 20;
constexpr size_t largest_written_file = size_t{256} << 20;
// Esc twice within this much real time stops a replay.
constexpr int64_t esc_twice_us = 2'000'000;

// The tick a time since the start falls in, at 1193182/65536 (about 18.2) ticks a second, rounded
// down: 54,925 us is still tick 0, 54,926 us is tick 1. The product is taken in 128 bits, as 64
// would overflow after about 89 days.
int64_t tick_of(int64_t us) {
    return static_cast<int64_t>(static_cast<__int128>(us) * 1193182 / (static_cast<__int128>(65536) * 1'000'000));
}

// ---- text of the file -------------------------------------------------

std::string escaped(std::string_view bytes) {
    constexpr const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // Blanks, control bytes, bytes from 0x7F up and the per cent sign itself are written as
        // two hex digits, so the result holds no blank and stays one word for words_of: "a b%"
        // becomes "a%20b%25".
        if (c > ' ' && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The reverse of escaped; nothing when a per cent sign is not followed by two hex digits.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned v = 0;
        // Both digits must lie inside the text: in "%41" the index 2 is below the length 3, in
        // "%4" it is not below 2.
        if (i + 2 >= text.size()) return std::nullopt;
        auto [p, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
        // from_chars stops without an error at the first character that is no digit, so "%4G"
        // shows itself only by the end pointer falling short.
        if (ec != std::errc{} || p != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

// Blanks in a row count as one separator, so no word is empty; an empty escaped text therefore
// leaves no word at all, which the reading of "file" lines allows for.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> w;
    for (size_t at = 0; at < line.size();) {
        const size_t start = line.find_first_not_of(" \t\r\v\f", at);
        if (start == std::string::npos) break;
        // For the last word the search gives npos, the largest size_t, and min turns that into the
        // line's length.
        const size_t end = std::min(line.find_first_of(" \t\r\v\f", start), line.size());
        w.push_back(line.substr(start, end - start));
        at = end;
    }
    return w;
}

// True when the whole of s is one number that fits T. An empty string, a leading blank or plus
// sign, and anything after the digits all fail; v may have been changed even so, as "12x" stores
// 12 before it is refused.
template <class T>
bool number(const std::string& s, T& v, int base = 10) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    return ec == std::errc{} && p == s.data() + s.size();
}

// Days from 1 January 1970 to the given date of the Gregorian calendar. Worked: 1 March 2000 gives
// era 5 with yoe, doy and doe 0, so 5 * 146097 - 719468 = 11017.
int64_t days_from_civil(int y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * months since March + 2) / 5 is the number of days before the month: 0 for March, 31
    // for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The reverse of local_time_of, to the microsecond, so that a replay's clock starts at the very
// number the recording's did. Day 11017 at midnight gives "2000-03-01 00:00:00.000000".
std::string local_time_text(int64_t us) {
    int64_t days = us / us_per_day, rest = us % us_per_day;
    // Division rounds towards zero, so a time before 1970 borrows a day: -1 us becomes day -1 with
    // 86,399,999,999 us, the last microsecond of 1969.
    if (rest < 0) rest += us_per_day, --days;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days passed so far in the 400 years, so that the division
    // by 365 does not run into the next year early.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March (0) to February (11), found by inverting the 153/5 rule of
    // days_from_civil.
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int mo = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (mo <= 2));
    char buf[64];
    // The fixed widths matter: local_time_of insists on a time of 15 characters, which the
    // zero-padded fields and six digits of microseconds give.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", y, mo, d,
                  static_cast<int>(rest / 3'600'000'000), static_cast<int>(rest / 60'000'000 % 60),
                  static_cast<int>(rest / 1'000'000 % 60), static_cast<int>(rest % 1'000'000));
    return buf;
}

// Reads fields of a date or a time in the manner of scanf's "%4d-%2d": a
// field is blanks, then at most width characters of an optional sign and
// digits (one at least); between fields the separators as given. True when
// the text is exactly that. (scanf itself would bring the whole of the
// C library's number reading, floating point included, onto the page.)
class Fields {
public:
    // Keeps a pointer into text, which must outlive the object and stay unchanged.
    explicit Fields(const std::string& text) : p_(text.c_str()) {}
    // After a failure the calls in the chain leave the position alone, so a chain can be written
    // without checks and asked once at its end with whole. A number wider than its field is cut:
    // width 2 on "123" takes 12 and leaves the 3 for the next separator to stumble on.
    Fields& number(int width, int& v) {
        while (ok_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
        // The width counts from here, after the blanks, and includes the sign: width 2 on "-15"
        // reads -1.
        const char* const start = p_;
        bool negative = false;
        if (ok_ && width > 0 && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
        const char* const digits = p_;
        v = 0;
        while (ok_ && p_ - start < width && *p_ >= '0' && *p_ <= '9') v = v * 10 + (*p_++ - '0');
        if (negative) v = -v;
        // A sign or blanks without a digit after them do not make a number.
        ok_ = ok_ && p_ > digits;
        return *this;
    }
    // The text's closing zero byte matches none of the separators asked for, so the position
    // cannot run past the end.
    Fields& separator(char c) {
        ok_ = ok_ && *p_ == c;
        if (ok_) ++p_;
        return *this;
    }
    bool whole() const { return ok_ && *p_ == 0; }

private:
    const char* p_;
    bool ok_ = true;
};

std::optional<int64_t> local_time_of(const std::string& date, const std::string& time) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, f = 0;
    if (!Fields(date).number(4, y).separator('-').number(2, mo).separator('-').number(2, d).whole())
        return std::nullopt;
    // The length check forces all six digits of the fraction: "12:00:00.5" would otherwise be read
    // as 5 microseconds, not as half a second.
    if (time.size() != 15 || !Fields(time)
                                  .number(2, h)
                                  .separator(':')
                                  .number(2, mi)
                                  .separator(':')
                                  .number(2, s)
                                  .separator('.')
                                  .number(6, f)
                                  .whole())
        return std::nullopt;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || f < 0) return std::nullopt;
    // 64 bits from the first factor on, since a day's microseconds do not fit an int. 1970-01-02
    // 00:00:01.000005 gives 86,400,000,000 + 1,000,000 + 5 = 86,401,000,005.
    return days_from_civil(y, mo, d) * us_per_day + (int64_t{h} * 3600 + mi * 60 + s) * 1'000'000 + f;
}

// Leading zeros are kept, as read_recording accepts a hash of 16 digits and nothing shorter.
std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The words that input_of reads back, so the two must change together. Key values are in hex,
// positions, buttons and signal numbers in decimal; a press with a = 0x1E and b = 0x1E61 gives
// "press 1e 1e61", with a negative b "press 1e -".
std::string input_text(const HostInput& in) {
    char buf[64];
    switch (in.kind) {
    case HostInput::press:
        if (in.b < 0) std::snprintf(buf, sizeof buf, "press %02x -", in.a);
        else std::snprintf(buf, sizeof buf, "press %02x %04x", in.a, in.b);
        break;
    case HostInput::text: std::snprintf(buf, sizeof buf, "text %02x", in.a); break;
    case HostInput::release: std::snprintf(buf, sizeof buf, "release %02x", in.a); break;
    case HostInput::move: std::snprintf(buf, sizeof buf, "move %d %d", in.a, in.b); break;
    case HostInput::button: std::snprintf(buf, sizeof buf, "%s %d", in.b ? "down" : "up", in.a); break;
    case HostInput::close: std::snprintf(buf, sizeof buf, "close"); break;
    case HostInput::signal: std::snprintf(buf, sizeof buf, "signal %d", in.a); break;
    }
    return buf;
}

// The input of a line's words from the fourth on, or none when they do not make one.
std::optional<HostInput> input_of(const std::vector<std::string>& w) {
    // The count includes the kind itself. The caller has made sure of at least four words; with
    // fewer than three the subtraction would wrap round.
    const size_t n = w.size() - 3;
    const std::string& kind = w[3];
    HostInput in;
    // Parsed as an int and then checked, so that "1ff" is refused instead of being cut to a byte.
    auto byte = [](const std::string& s, int& v) { return number(s, v, 16) && v >= 0 && v <= 0xFF; };
    if (kind == "press" && n == 3) {
        in.kind = HostInput::press;
        if (!byte(w[4], in.a)) return std::nullopt;
        if (w[5] == "-") in.b = -1;
        else if (!number(w[5], in.b, 16) || in.b < 0 || in.b > 0xFFFF) return std::nullopt;
    } else if (kind == "text" && n == 2) {
        in.kind = HostInput::text;
        if (!byte(w[4], in.a)) return std::nullopt;
    } else if (kind == "release" && n == 2) {
        in.kind = HostInput::release;
        if (!byte(w[4], in.a)) return std::nullopt;
    } else if (kind == "move" && n == 3) {
        in.kind = HostInput::move;
        if (!number(w[4], in.a) || !number(w[5], in.b) || std::abs(in.a) > 100'000 || std::abs(in.b) > 100'000)
            return std::nullopt;
    } else if ((kind == "down" || kind == "up") && n == 2) {
        in.kind = HostInput::button;
        in.b = kind == "down";
        if (!number(w[4], in.a) || in.a < 0 || in.a > 2) return std::nullopt;
    } else if (kind == "close" && n == 1) {
        in.kind = HostInput::close;
    } else if ((kind == "signal" || kind == "end") && n == 2) {
        // "end" borrows the signal's form, with the exit code in a. read_recording tells the two
        // apart by the word and puts an end into rec.end, so it is not handed out as a signal.
        in.kind = HostInput::signal;
        if (!number(w[4], in.a) || in.a < 0 || in.a > 255) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return in;
}

// ---- the run ------------------------------------------------------------

using Mode = ReplayRun::Mode;

class RunHost;

// The whole state of a recording or replay lives in the machine; RunHost has no fields of its own.
// clear_run replaces the object's contents, so don't hold a reference into it across that call.
ReplayRun& run() { return machine().replay; }

// The files the run wrote, each name and its bytes as they are now, in name
// order; one it wrote and then removed (a working file) counts for nothing.
uint64_t written_files_hash() {
    // Hashing no bytes returns the starting value, and each name and its contents are then chained
    // onto it.
    uint64_t h = fnv1a(nullptr, 0);
    for (const std::string& name : run().written) {
        // A regular file only, opened without waiting: whatever took its name
        // since (a pipe, say) must not hold the end up.
        const auto bytes = read_small_file(name, largest_written_file);
        if (!bytes) continue;
        h = fnv1a(name.data(), name.size(), h);
        // One byte between the name and the contents marks where the name stops: the name "ab"
        // with the contents "c" and the name "a" with "bc" would otherwise feed in the same bytes.
        h = fnv1a("", 1, h);
        h = fnv1a(bytes->data(), bytes->size(), h);
    }
    return h;
}

// Does nothing when no recording is open, so callers need not ask. After the first failure it
// stays silent: the message comes once, the game goes on, and no later line lands behind a gap.
void write_line(const std::string& line) {
    if (run().fd < 0 || run().write_failed) return;
    const std::string whole = line + "\n";
    size_t done = 0;
    // One write a line, so that a run cut short leaves whole lines only.
    while (done < whole.size()) {
        const ssize_t n = ::write(run().fd, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            run().write_failed = true;
            std::fprintf(stderr, "tumblox: the recording %s could not be written: %s\n", run().path.c_str(),
                         std::strerror(errno));
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The stamp "tick.count look microseconds" that opens an input line; the count starts at 1 in each
// tick. Two inputs at 60,000 us in look 7 get "1.1 7 60000" and "1.2 7 60000". A call moves the
// count on, so a stamp that is made must be written, or read_recording finds a gap.
std::string stamp(uint64_t look, int64_t now_us) {
    const int64_t us = now_us - run().rec.start_us;
    const int64_t tick = tick_of(us);
    if (tick != run().stamp_tick) run().stamp_tick = tick, run().stamp_order = 0;
    return std::to_string(tick) + "." + std::to_string(++run().stamp_order) + " " + std::to_string(look) + " " +
           std::to_string(us);
}

// Input reaches the machine through here in a plain run, a recording and a replay alike, which is
// what makes them behave the same. A signal does nothing here; replayed_signal hands it out.
void apply_input(const HostInput& in, int64_t now_us) {
    switch (in.kind) {
    case HostInput::press: take_key_press(static_cast<uint8_t>(in.a), in.b); break;
    case HostInput::text: take_key_text(static_cast<uint8_t>(in.a)); break;
    case HostInput::release: take_key_release(static_cast<uint8_t>(in.a)); break;
    case HostInput::move: take_mouse_move(in.a, in.b); break;
    case HostInput::button: take_mouse_button(in.a, in.b != 0, now_us); break;
    case HostInput::close: machine().close_requested = true; break;
    case HostInput::signal: break;
    }
}

// The player's input while a replay plays: Esc twice, or the window's close, stops it.
void watch_player(const HostInput& in) {
    // Just sets the flag, as this runs inside the real host's pump; pace or halt then ends the
    // replay.
    if (in.kind == HostInput::close) {
        run().stopped = true;
        run().stop_reason = "the window was closed";
        return;
    }
    if (in.kind != HostInput::press || in.a != 0x01) return;
    // The real clock, as the run's own clock follows the recording and says nothing about how
    // quickly the player pressed.
    const int64_t now = run().links.real->now_us();
    // Presses at 0 s and 1.5 s stop the replay; at 0 s and 3 s the second becomes a new first one,
    // and a press by 5 s would stop it.
    if (run().escapes == 0 || now - run().first_escape_us > esc_twice_us) {
        run().escapes = 1;
        run().first_escape_us = now;
        return;
    }
    run().stopped = true;
    run().stop_reason = "Esc twice";
}

// Stands between the program and the real host. Picture and sound pass through, while time comes
// from a clock of its own that moves by a fixed step at a read and by the length of a pump. A
// recording notes what the real host reports, by the number of the pump (the look) it came in; a
// replay gives the same inputs back at the same looks. This repeats a run as long as the program
// makes the same calls in the same order.
class RunHost : public Host {
public:
    // rec.start_us and, for a replay, speed must be set before this. A speed of 0 or less means no
    // pacing, and then the real clock is not needed.
    void start(int64_t start_us) {
        run().now_us = start_us;
        run().looks = 0;
        run().real_start_us = run().speed > 0 ? run().links.real->now_us() : 0;
    }
    uint64_t looks() const { return run().looks; }
    int64_t now() const { return run().now_us; }

    // The real window is opened in a replay too, but the program is told what the recorded run was
    // told, so that it takes the same branches. The mouse and the sound work likewise.
    bool open_video() override { return answer(run().links.real->open_video(), run().rec.video, "video"); }
    void close_video() override { run().links.real->close_video(); }
    bool has_mouse() override { return answer(run().links.real->has_mouse(), run().rec.mouse, "mouse"); }
    bool open_audio() override { return answer(run().links.real->open_audio(), run().rec.sound, "sound"); }
    // Reading moves the clock, so the number of reads is part of the run: one read more or less in
    // the program shifts later times, and older recordings may then no longer match.
    int64_t now_us() override { return run().now_us += clock_step_us; }
    // Without the step, so that asking for an event's time does not disturb the clock.
    int64_t event_time_us() override { return run().now_us; }
    void pump(int64_t timeout_us) override {
        // Counted before the look is handled, so the first one is number 1 in the stamps and in
        // the comparisons of replay_look.
        ++run().looks;
        const int64_t until = run().now_us + std::max<int64_t>(timeout_us, 0);
        if (run().mode == Mode::recording) record_look(until);
        else replay_look(until);
    }
    void present() override { run().links.real->present(); }
    int audio_rate() override { return run().links.real->audio_rate(); }
    int audio_buffer() override { return run().links.real->audio_buffer(); }
    // Played faster or slower, a sound is not worth hearing.
    bool audio_heard() override {
        return (run().mode == Mode::recording || run().speed == 1) && run().links.real->audio_heard();
    }
    void queue_audio(const float* samples, size_t count) override { run().links.real->queue_audio(samples, count); }
    int64_t audio_pending_us() override { return run().links.real->audio_pending_us(); }
    void drop_audio(size_t keep) override { run().links.real->drop_audio(keep); }
    [[noreturn]] void halt(int code) override;
    void stop_point(StopPoint p) override { run().links.real->stop_point(p); }

    // Ends the replay at once with this code, saying why.
    [[noreturn]] void finish(int code, const std::string& why);

private:
    // A recording that lacks the line leaves the real host's answer standing.
    bool answer(bool real, const std::optional<bool>& recorded, const char* what) {
        if (run().mode == Mode::replaying) return recorded.value_or(real);
        write_line(std::string(what) + (real ? " 1" : " 0"));
        return real;
    }

    // The real clock on the run clock's scale.
    int64_t real_now() const {
        // At speed 2, three real seconds after the start count as six seconds of the run.
        const ReplayRun& r = run();
        return r.rec.start_us +
               static_cast<int64_t>(static_cast<double>(r.links.real->now_us() - r.real_start_us) * r.speed);
    }

    // The real host's events of this look, noted and taken when it ends,
    // all at the run clock's time of their coming.
    void record_look(int64_t until) {
        // The real host may come back early with nothing for us, so this repeats until host_input
        // has put something into the batch or the time is up.
        for (;;) {
            run().links.real->pump(std::max<int64_t>(0, until - real_now()));
            if (!run().batch.empty()) {
                // The run clock may be ahead of the real one because of its steps at each read;
                // the clamp keeps it from going back, and from passing the end of the wait.
                run().now_us = std::clamp(real_now(), run().now_us, until);
                break;
            }
            if (real_now() >= until) {
                // Exactly the time asked for, even if the real host woke late, so that a replay
                // reaches the same value without knowing of the delay.
                run().now_us = until;
                break;
            }
        }
        // Taken out of the run first, and cleared since a moved-from vector need not be empty;
        // what arrives from now on belongs to the next look.
        std::vector<HostInput> batch = std::move(run().batch);
        run().batch.clear();
        // Taking an input reads the clock (a key's repeat starts): the look's
        // inputs all came at its time.
        const int64_t came = run().now_us;
        // Moves to 1 1 and 2 2, a press, then a move to 3 3 leave three lines: move 2 2, the
        // press, move 3 3. A skipped move gets no stamp, so the count has no gap.
        for (size_t i = 0; i < batch.size(); ++i) {
            // Of moves in a row only the last can be seen: they come within one look.
            if (batch[i].kind == HostInput::move && i + 1 < batch.size() && batch[i + 1].kind == HostInput::move)
                continue;
            write_line(stamp(run().looks, came) + " " + input_text(batch[i]));
            apply_input(batch[i], came);
        }
    }

    // The recorded inputs of this look, at their time; the real clock only paces.
    void replay_look(int64_t until) {
        const auto& inputs = run().rec.inputs;
        // An input whose look has passed was not taken when it was due, for example a signal the
        // program did not ask for in that look.
        if (run().next < inputs.size() && inputs[run().next].look < run().looks) went_another_way(inputs[run().next]);
        const bool due = run().next < inputs.size() && inputs[run().next].look == run().looks &&
                         inputs[run().next].in.kind != HostInput::signal;
        int64_t goal = until;
        if (due) {
            goal = run().rec.start_us + inputs[run().next].us;
            // The recorded moment has to lie within this wait. If the input came at 5,000 us and
            // the program's clock already shows 6,000, it has not done the same things as before.
            if (goal < run().now_us || goal > until) went_another_way(inputs[run().next]);
        }
        pace(goal);
        run().now_us = goal;
        // Stops at a signal, which stays next in line until replayed_signal fetches it; inputs
        // behind it wait as well.
        while (run().next < inputs.size() && inputs[run().next].look == run().looks &&
               inputs[run().next].in.kind != HostInput::signal)
            apply_input(inputs[run().next++].in, goal);
        // The recorded program ended during the look of its end line; one that looks again after
        // that has not ended where it should.
        if (run().rec.end && run().looks > run().rec.end->look) went_another_way(*run().rec.end);
        // A file without an end line plays on for one look after its last input, so that the input
        // can still take effect; with no input at all it stops at the first look.
        if (run().rec.cut && run().next == inputs.size() && (inputs.empty() || run().looks > inputs.back().look))
            finish(replay_cut, "line " + std::to_string(run().rec.last_line) +
                                   ": the recording stops here, cut short; played up to tick " +
                                   std::to_string(tick_of(run().now_us - run().rec.start_us)));
    }

    void pace(int64_t goal) {
        if (run().speed <= 0) return;
        // Pumps at least once even when already late, so that at a paced speed the player's Esc or
        // close is noticed in each look.
        do {
            // Turns run time into real time: 1,000 us ahead at speed 2 is a wait of 500 us.
            const int64_t left = static_cast<int64_t>(static_cast<double>(goal - real_now()) / run().speed);
            run().links.real->pump(std::max<int64_t>(0, left));
            if (run().stopped)
                finish(replay_stopped, "stopped by the player (" + run().stop_reason + ") at tick " +
                                           std::to_string(tick_of(run().now_us - run().rec.start_us)));
        } while (real_now() < goal);
    }

    [[noreturn]] void went_another_way(const Recording::Input& at) {
        finish(replay_refused, "line " + std::to_string(at.line) + ": the replay went another way at tick " +
                                   std::to_string(tick_of(run().now_us - run().rec.start_us)) +
                                   " (another build of the game, or other files)");
    }
};

RunHost the_run_host;

// A run over: what stays is the real host, the game's summary and, when
// asked, the line the run ended with.
void clear_run(bool keep_line) {
    // Does not close the file or remove the folder; callers do that first, as the descriptor and
    // the folder's name are lost here. A field that must outlive a run has to be carried over like
    // these.
    ReplayRun fresh;
    fresh.links = run().links;
    if (keep_line) fresh.final_line = run().final_line;
    run() = std::move(fresh);
}

// Built from results alone, not from times or paths, so a recording and its replay can be compared
// by this line. The screen saved by keep_final_screen takes precedence over what is on it now.
std::string summary_line() {
    std::string line = run().links.summary ? run().links.summary() : std::string("score ? level ?");
    const auto& screen = run().final_screen.empty() ? machine().gfx.screen : run().final_screen;
    line += " screen " + hex16(fnv1a(screen.data(), screen.size()));
    line += " files " + hex16(written_files_hash());
    return line;
}

// Must come before leave_folder: the hash reads the written files by name, and in a replay they go
// away with the folder.
void print_final_line() {
    run().final_line = summary_line();
    std::fprintf(stdout, "%s\n", run().final_line.c_str());
    std::fflush(stdout);
}

// Removes path and, when it is a folder, all in it; a link goes, never what
// it names. False when not all of it could.
bool remove_tree(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a link to a folder is unlinked below and not walked into.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = ::opendir(path.c_str());
        if (!dir) return false;
        bool ok = true;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // Without the test for the two dot entries this would descend into the same folder
            // again and climb into its parent.
            if (name != "." && name != ".." && !remove_tree(path + "/" + name)) {
                ok = false;
                break;
            }
        }
        ::closedir(dir);
        return ok && ::rmdir(path.c_str()) == 0;
    }
    return ::unlink(path.c_str()) == 0;
}

void leave_folder() {
    // No name means no folder was made or it is gone already, so any ending may call this.
    if (run().folder.empty()) return;
    // Back where the replay began, if that is still there; the folder goes
    // by its name in any case.
    [[maybe_unused]] const bool back = ::chdir(run().home.c_str()) == 0;
    remove_tree(run().folder);
    run().folder.clear();
}

// The folder for temporary files, as the system names it: TMPDIR, TMP,
// TEMP or TEMPDIR, else /tmp; nothing (errno set) when that is no folder.
std::optional<std::string> temp_folder() {
    const char* name = nullptr;
    // The first variable that is set decides, even if it names no folder; the later ones are not
    // tried then.
    for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if ((name = std::getenv(var))) break;
    if (!name) name = "/tmp";
    struct stat st;
    // Follows links, so a link to a folder will do. An empty value fails here, which is why
    // start_replay can look at the last character of the result.
    if (::stat(name, &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded and set no error; start_replay puts errno into its message.
        errno = ENOTDIR;
        return std::nullopt;
    }
    return name;
}

// The current folder's name; nothing (errno set) when it has none.
std::optional<std::string> current_folder() {
    // With a null buffer getcwd allocates the space itself, and the result has to be freed.
    char* name = ::getcwd(nullptr, 0);
    if (!name) return std::nullopt;
    std::string path = name;
    std::free(name);
    return path;
}

// The order counts: the final line while the files and the state are there, then the folder, then
// the state. The state is cleared before halt, since a host whose halt throws leaves the program
// running.
void RunHost::finish(int code, const std::string& why) {
    print_final_line();
    std::fprintf(stderr, "replay: %s\n", why.c_str());
    leave_folder();
    Host* real = run().links.real;
    clear_run(true);
    real->halt(code);
    __builtin_unreachable();  // every host's halt ends the program or throws
}

// The program's own end. A recording gets its end line and leaves with the program's code; a
// replay is judged by whether it ended where and how the recording did.
void RunHost::halt(int code) {
    Host* real = run().links.real;
    if (run().mode == Mode::recording) {
        // The look and the code in this line are what a replay's end is compared with; a file
        // without it counts as cut short.
        write_line(stamp(run().looks, run().now_us) + " end " + std::to_string(code));
        if (run().fd >= 0) {
            ::fsync(run().fd);
            ::close(run().fd);
        }
        print_final_line();
        clear_run(true);
        real->halt(code);
        __builtin_unreachable();
    }
    // Comes before the comparison, since a run the player or a signal broke off is not expected to
    // match.
    if (run().stopped) finish(replay_stopped, "stopped by the player (" + run().stop_reason + ")");
    const auto& end = run().rec.end;
    // A match needs all inputs taken, the same look and the same exit code. The process then ends
    // with 0 whatever that code was: 0 here says that the replay matched.
    if (run().next == run().rec.inputs.size() && end && end->look == run().looks && end->in.a == code) {
        print_final_line();
        leave_folder();
        clear_run(true);
        real->halt(0);
        __builtin_unreachable();
    }
    // Cut after its last input: the run ends by itself there, as far as the file goes.
    if (run().rec.cut && run().next == run().rec.inputs.size())
        finish(replay_cut, "line " + std::to_string(run().rec.last_line) +
                               ": the recording stops here, cut short; the run ended (code " + std::to_string(code) +
                               ") at tick " + std::to_string(tick_of(run().now_us - run().rec.start_us)));
    // Points to the first input not yet taken, or to the last line read when all were.
    const int line = run().next < run().rec.inputs.size() ? run().rec.inputs[run().next].line : run().rec.last_line;
    finish(replay_refused, "line " + std::to_string(line) + ": the replay went another way: the program ended (code " +
                               std::to_string(code) + ") at tick " +
                               std::to_string(tick_of(run().now_us - run().rec.start_us)));
}

// The whole name must equal one on the list. start_replay joins the names of player and data files
// to its folder as they stand, so nothing with a path in it may get through.
bool plain_name(const std::string& name, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; });
}

}  // namespace

// FNV-1a in 64 bits, wrapping on overflow. Passing an earlier result as hash continues it, so
// hashing in pieces equals hashing the whole. Recordings store these values, so a changed formula
// would make them refuse unchanged game data.
uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ULL;
    return hash;
}

// A set: a file saved many times counts once, and the names come out sorted for the hash.
void note_written(const std::string& path) {
    if (run().mode != Mode::plain) run().written.insert(path);
}

void keep_final_screen() {
    if (run().mode != Mode::plain) run().final_screen = machine().gfx.screen;
}

// Kept among the links, which clear_run carries over, so it need not be set again for the next
// run.
void set_run_summary(RunSummary summary) { run().links.summary = summary; }

const std::string& final_line() { return run().final_line; }

// Call this before start_recording or start_replay, which read the real host's clock through the
// link. The real host is not owned and must outlive its use here.
Host& run_host(Host& real) {
    run().links.real = &real;
    return the_run_host;
}

// Where the real host delivers its events. A plain run takes them at once, a recording holds them
// until record_look stamps them, and a replay keeps them from the game and just watches for the
// player's wish to stop.
void host_input(const HostInput& in) {
    switch (run().mode) {
    case Mode::plain: apply_input(in, in.at_us); return;
    case Mode::recording: run().batch.push_back(in); return;
    case Mode::replaying: watch_player(in); return;
    }
}

// Called for the start value of chance: the recording notes the one from the clock, and the replay
// puts it in place of its own, or keeps its own if the file has no seed line.
uint32_t run_seed(uint32_t from_clock) {
    if (run().mode == Mode::replaying) return run().rec.seed.value_or(from_clock);
    if (run().mode == Mode::recording) write_line("seed " + std::to_string(from_clock));
    return from_clock;
}

// The signal recorded for the current look, or 0. It is used up by the call, so two signals in one
// look take two calls.
int replayed_signal() {
    if (run().mode != Mode::replaying) return 0;
    const auto& inputs = run().rec.inputs;
    if (run().next >= inputs.size() || inputs[run().next].in.kind != HostInput::signal ||
        inputs[run().next].look != the_run_host.looks())
        return 0;
    return inputs[run().next++].in.a;
}

// A real signal during a replay counts as the player stopping it; the recorded ones come from
// replayed_signal.
void record_signal(int sig) {
    if (run().mode == Mode::replaying) {
        run().stopped = true;
        run().stop_reason = "signal " + std::to_string(sig);
    }
    if (run().mode != Mode::recording) return;
    HostInput in{HostInput::signal, sig};
    write_line(stamp(the_run_host.looks(), the_run_host.now()) + " " + input_text(in));
}

// Leaves a run without halting. No end line is written, so a recording closed this way reads back
// as cut short.
void end_run() {
    if (run().fd >= 0) ::close(run().fd);
    leave_folder();
    clear_run(false);
}

// Returns an empty text on success, else the message. The version line has to come right after the
// first line and the start time before any input, as read_recording insists on both.
std::string start_recording(const std::string& path, const std::string& version,
                            const std::vector<std::string>& options) {
    // A recording never replaces a file: the one there may be a good one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return path + ": " + std::strerror(errno);
    run().mode = Mode::recording;
    run().fd = fd;
    run().path = path;
    // Set before start, and the same number goes into the "started" line, which a replay starts
    // its clock from.
    run().rec.start_us = run().links.real->now_us();
    the_run_host.start(run().rec.start_us);
    machine().snd.clocked = true;
    write_line(std::string(magic) + std::to_string(format));
    write_line("version " + version);
    write_line("started " + local_time_text(run().rec.start_us));
    std::string opts = "options";
    for (const auto& o : options) opts += " " + escaped(o);
    write_line(opts);
    for (const char* name : player_files)
        if (auto bytes = read_small_file(name, largest_player_file))
            write_line(std::string("file ") + name + " " + escaped(*bytes));
    for (const char* name : data_files)
        if (auto bytes = read_small_file(name, largest_player_file))
            write_line(std::string("data ") + name + " " + std::to_string(bytes->size()) + " " +
                       hex16(fnv1a(bytes->data(), bytes->size())));
    return run().write_failed ? path + ": cannot be written" : "";
}

// Returns an empty text on success. The replay plays in a new temporary folder holding the
// recorded player's files and a copy of the game's data, so the player's own scores and saved game
// stay as they are.
std::string start_replay(Recording recording, double speed) {
    // The game's data as the recorded run had it, from where the replay starts.
    std::vector<std::pair<std::string, std::string>> data;
    // Read into memory now, while the current folder is still the one that has them; the line
    // number is kept for the message.
    for (const auto& d : recording.data) {
        auto bytes = read_small_file(d.name, largest_player_file);
        if (!bytes || bytes->size() != d.size || fnv1a(bytes->data(), bytes->size()) != d.hash)
            return "line " + std::to_string(d.line) + ": " + d.name +
                   " here is not the one the recorded run had; the replay needs the same game data";
        data.emplace_back(d.name, std::move(*bytes));
    }
    const auto home = current_folder();
    if (!home) return "the current folder has no name: " + std::string(std::strerror(errno));
    const auto base = temp_folder();
    std::string tmpl = base ? *base + (base->back() == '/' ? "" : "/") + "tumblox-replay-XXXXXX" : "";
    // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards. Without a base it
    // is not called, and errno is still the one temp_folder left.
    if (!base || !::mkdtemp(tmpl.data())) return "no temporary folder to play in: " + std::string(std::strerror(errno));
    run().home = *home;
    run().folder = tmpl;
    auto put = [](const std::string& name, const std::string& bytes) {
        std::FILE* f = std::fopen((run().folder + "/" + name).c_str(), "wb");
        if (!f) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that the file is closed even after a short write; it also reports
        // what failed when the buffer was written out.
        return std::fclose(f) == 0 && written;
    };
    bool ok = true;
    for (const auto& [name, bytes] : data) ok = put(name, bytes) && ok;
    for (const auto& f : recording.files) ok = put(f.name, f.bytes) && ok;
    // From here on the game's relative file names lead into the folder.
    if (!ok || ::chdir(run().folder.c_str()) != 0) {
        leave_folder();
        return "the temporary folder " + tmpl + " could not be filled";
    }
    run().mode = Mode::replaying;
    // The recording and the speed must be in place before the_run_host.start, which reads the
    // speed, and before the options are copied from it.
    run().rec = std::move(recording);
    run().speed = speed;
    machine().snd.clocked = true;
    machine().args = run().rec.options;
    the_run_host.start(run().rec.start_us);
    return "";
}

// Reads the file line by line and gives up at the first line that does not fit, naming it, because
// a replay from a damaged recording would go astray without a clear reason.
ReadResult read_recording(const std::string& text, const std::string& version) {
    Recording rec;
    auto fail = [](int line, const std::string& what) {
        return ReadResult{std::nullopt, "line " + std::to_string(line) + ": " + what};
    };
    size_t at = 0;
    int line_no = 0;
    bool started = false, have_version = false, have_options = false;
    int64_t last_tick = -1;
    int last_order = 0;
    uint64_t last_look = 0;
    int64_t last_us = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;  // a line cut short: the run ends before it
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        ++line_no;
        rec.last_line = line_no;
        if (line_no == 1) {
            if (!line.starts_with(magic)) return fail(1, "not a Tumblox replay");
            int f = 0;
            if (!number(line.substr(std::strlen(magic)), f)) return fail(1, "not a Tumblox replay");
            if (f != format)
                return fail(1, "a replay of format " + std::to_string(f) + "; this program reads format " +
                                   std::to_string(format));
            continue;
        }
        const auto w = words_of(line);
        if (w.empty() || w[0].starts_with("#")) continue;
        // Tested after blank lines and # lines are skipped, so those may still follow the end.
        if (rec.end) return fail(line_no, "more after the end of the run");
        const std::string& key = w[0];
        if (key == "version" && w.size() == 2 && !have_version) {
            if (w[1] != version)
                return fail(line_no, "recorded by Tumblox " + w[1] + "; this is Tumblox " + version +
                                         ", which replays its own recordings only");
            rec.version = w[1];
            have_version = true;
            continue;
        }
        if (!have_version) return fail(line_no, "the program's version should come first");
        if (key == "started" && w.size() == 3 && !started) {
            auto t = local_time_of(w[1], w[2]);
            if (!t) return fail(line_no, "a start time that is no date and time");
            rec.start_us = *t;
            started = true;
        } else if (key == "options" && !have_options) {
            for (size_t i = 1; i < w.size(); ++i) {
                auto o = unescaped(w[i]);
                if (!o) return fail(line_no, "a damaged option");
                rec.options.push_back(*o);
            }
            have_options = true;
        } else if (key == "file" && (w.size() == 3 || w.size() == 2)) {
            if (!plain_name(w[1], {"tumblox.hi1", "tumblox.hi2", "tumblox.sav"}))
                return fail(line_no, "\"" + w[1] + "\" is none of the player's files");
            // A file that was empty when recorded has no third word, as its escaped text is empty.
            auto bytes = unescaped(w.size() == 3 ? w[2] : "");
            if (!bytes) return fail(line_no, "the file's text is damaged");
            rec.files.push_back({w[1], *bytes});
        } else if (key == "data" && w.size() == 4) {
            if (!plain_name(w[1],
                            {"tumblox.hlp", "tumblox1", "tumblox2", "tumblox3", "tumblox4", "tumblox5", "tumblox6"}))
                return fail(line_no, "\"" + w[1] + "\" is none of the game's data files");
            Recording::Data d{w[1], 0, 0, line_no};
            if (!number(w[2], d.size) || w[3].size() != 16 || !number(w[3], d.hash, 16))
                return fail(line_no, "a damaged size or hash");
            rec.data.push_back(d);
        } else if ((key == "video" || key == "mouse" || key == "sound") && w.size() == 2 &&
                   (w[1] == "0" || w[1] == "1")) {
            (key == "video" ? rec.video : key == "mouse" ? rec.mouse : rec.sound) = w[1] == "1";
        } else if (key == "seed" && w.size() == 2) {
            uint32_t s = 0;
            if (!number(w[1], s)) return fail(line_no, "a damaged seed");
            rec.seed = s;
        } else if (w.size() >= 4 && std::isdigit(static_cast<unsigned char>(key[0]))) {
            if (!started) return fail(line_no, "an input before the start time");
            const size_t dot = key.find('.');
            int64_t tick = 0;
            int order = 0;
            Recording::Input input;
            if (dot == std::string::npos || !number(key.substr(0, dot), tick) || !number(key.substr(dot + 1), order) ||
                !number(w[1], input.look) || !number(w[2], input.us) || input.us < 0)
                return fail(line_no, "a damaged stamp");
            // The tick can be worked out from the time, so it serves as a check: "1.1 7 60000"
            // agrees, "2.1 7 60000" does not.
            if (tick != tick_of(input.us)) return fail(line_no, "the stamp's tick is not its time's");
            // Equal values are fine, since several inputs can come in one look.
            if (input.look < last_look || input.us < last_us) return fail(line_no, "an input out of order");
            // Counts 1.1, 1.2, 2.1 pass; 1.1 followed by 1.3 fails, which shows that a line is
            // missing between them.
            if (order != (tick == last_tick ? last_order + 1 : 1))
                return fail(line_no, "the stamp's count within its tick is wrong");
            auto in = input_of(w);
            if (!in) return fail(line_no, "a damaged input \"" + line.substr(line.find(w[3])) + "\"");
            input.in = *in;
            input.line = line_no;
            last_tick = tick, last_order = order, last_look = input.look, last_us = input.us;
            if (w[3] == "end") {
                // Kept apart from the inputs, so that next reaching the end of the list means that
                // all real input has been taken.
                rec.end = input;
            } else {
                rec.inputs.push_back(input);
            }
        } else {
            return fail(line_no, "a line this program does not know: \"" + line.substr(0, 40) + "\"");
        }
    }
    if (line_no == 0) return fail(1, "an empty file, not a Tumblox replay");
    if (!have_version) return fail(line_no + 1, "the file ends before the program's version");
    if (!started) return fail(line_no + 1, "the file ends before the start time");
    // Cut recordings are accepted: they play up to their last whole line and finish with a code of
    // their own.
    rec.cut = !rec.end;
    return {std::move(rec), ""};
}

}  // namespace pc
