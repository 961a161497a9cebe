// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's clock: the BIOS tick count, millisecond delays and the system date.
#pragma once

#include <cstdint>

namespace pc {

// The BIOS timer runs at 1,193,182 / 65,536 ticks per second.
constexpr double ticks_per_second = 1193182.0 / 65536.0;

// Ticks since local midnight; starts again at 0 at midnight.
int32_t bios_ticks();

// The local time (Host::now_us) at which the tick after `now` begins.
int64_t next_tick_us(int64_t now);

// The loop that polls now looks at the clock again only when the tick count
// reaches `tick` (its wait ends then): until then its polls that find nothing
// new sleep through the ticks between instead of waking for each. Of several
// such ticks the earliest holds. New input ends them, as does
// wake_at_every_tick.
void wake_for_tick(int32_t tick);
void wake_at_every_tick();

// Waits ms milliseconds; input typed meanwhile is kept.
void delay_ms(unsigned ms);

struct Date {
    int year, month, day, day_of_week;  // day_of_week 0 = Sunday
};
Date get_date();

}  // namespace pc
