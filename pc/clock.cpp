// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/clock.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/poll.h"
#include "pc/sound.h"

namespace pc {

namespace {
constexpr int64_t us_per_day = 86'400'000'000;

int64_t since_midnight(int64_t now) {
    int64_t t = now % us_per_day;
    return t < 0 ? t + us_per_day : t;
}

int32_t ticks_at(int64_t us_since_midnight) {
    // Exact integer form of us * 1193182 / 65536 / 1e6.
    return static_cast<int32_t>(static_cast<__int128>(us_since_midnight) * 1193182 /
                                (static_cast<__int128>(65536) * 1'000'000));
}

// The local time at which the tick `ahead` after the current one begins;
// midnight at the latest, when the count starts again.
int64_t tick_begins_us(int64_t now, int32_t ahead) {
    int64_t day_start = now - since_midnight(now);
    int64_t tick = int64_t{ticks_at(since_midnight(now))} + ahead;
    // First microsecond whose tick count reaches `tick` (ceiling division).
    __int128 num = static_cast<__int128>(tick) * 65536 * 1'000'000;
    int64_t us = static_cast<int64_t>((num + 1193182 - 1) / 1193182);
    return day_start + (us >= us_per_day ? us_per_day : us);
}
}  // namespace

int32_t bios_ticks() {
    Machine& m = machine();
    int32_t t = ticks_at(since_midnight(at_once::now_us()));
    bool changed = t != m.last_tick_read;
    m.last_tick_read = t;
    poll_point(changed);
    return t;
}

int64_t next_tick_us(int64_t now) { return tick_begins_us(now, 1); }

void wake_for_tick(int32_t tick) {
    Machine& m = machine();
    const int64_t now = at_once::now_us();
    const int64_t ahead = std::max<int64_t>(1, int64_t{tick} - ticks_at(since_midnight(now)));
    const int64_t at = tick_begins_us(now, static_cast<int32_t>(std::min<int64_t>(ahead, INT32_MAX)));
    if (m.tick_wake_us == 0 || at < m.tick_wake_us) m.tick_wake_us = at;
}

void wake_at_every_tick() { machine().tick_wake_us = 0; }

void delay_ms(unsigned ms) {
    Machine& m = machine();
    if (m.snd.tone_hz > 0) {
        speaker_tone_for(ms);  // the tone takes the time, as a sound does
        return;
    }
    wait_until(at_once::now_us() + int64_t{ms} * 1000);
}

Date get_date() {
    int64_t days = at_once::now_us() / us_per_day;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int mo = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int y = static_cast<int>(yoe + era * 400 + (mo <= 2));
    int dow = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return {y, mo, d, dow};
}

}  // namespace pc
