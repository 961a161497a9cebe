// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the machine the program was written for and the computer it
// runs on. Everything above pc/ talks to the machine (graph.h, keyboard.h,
// mouse.h, clock.h, sound.h, console.h, dos.h); the machine talks to one Host.
// The hosts stand on it, in hosts/ beside pc/: the SDL window (sdl/), the
// web page (web/) and the test harness (headless/). Of the rooms above the
// machine only the game's entry sees this header, to hand a host to the
// machine (game/run.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/dos.h"

namespace pc {

// Only pump and halt may wait (on the page they yield to the browser); every
// other call answers at once, and the page's build relies on it (at_once in
// machine.h).
class Host {
public:
    virtual ~Host() = default;

    // The display check: true when a screen a person can see was opened.
    virtual bool open_video() = 0;
    virtual void close_video() = 0;
    // The mouse-driver check.
    virtual bool has_mouse() = 0;
    // The sound-card check: true when the host can play sound. The device
    // itself may open later, at the latest when first asked about (audio_rate,
    // audio_buffer, audio_heard).
    virtual bool open_audio() = 0;

    // Local wall-clock time in microseconds since 1970-01-01 00:00 local time
    // (the time-zone offset already added), never going backwards within a run.
    // The machine derives the BIOS tick count and the system date from it.
    virtual int64_t now_us() = 0;

    // The time to stamp on an input event being handed on now; by default
    // the clock. A host whose clock reads have side effects answers without them.
    virtual int64_t event_time_us() { return now_us(); }

    // Collects pending host events and hands them to the machine (input.h).
    // When nothing is pending, waits up to timeout_us for the first event;
    // 0 means do not wait. Returns as soon as an event was handed on.
    virtual void pump(int64_t timeout_us) = 0;

    // Shows the framebuffer (machine().screen) through the palette and the DAC,
    // with the mouse pointer drawn over it when it is visible.
    virtual void present() = 0;
    // True when a frame that falls due while the machine sleeps is shown as
    // the sleep begins, instead of waking the machine for it: a host on the
    // real clock, where each wake-up costs the computer. A host whose looks
    // are counted (a recording's or a replay's, a script's) has one look for
    // each frame that falls due, as the inputs it hands on are tied to them.
    virtual bool frame_before_sleep() { return false; }

    // The audio device's own rate, samples a second (44,100 or 48,000 as a
    // rule). The machine renders every sound at it, so the host hands the
    // samples on unchanged.
    virtual int audio_rate() = 0;
    // How many samples the device takes from the queue at a time, as it
    // reported when it opened. The machine keeps more than that queued while
    // a sound lasts: a device that finds the queue short plays silence.
    virtual int audio_buffer() { return 2048; }
    // False when nobody can hear or record the sound: the machine then renders
    // nothing and lets each sound's time pass in silence.
    virtual bool audio_heard() { return true; }
    // Queues finished mono samples, -1 to 1, at audio_rate() on the device.
    // Should the device be gone, they still take their time, in silence.
    virtual void queue_audio(const float* samples, size_t count) = 0;
    // Microseconds of queued audio the device has not taken yet.
    virtual int64_t audio_pending_us() = 0;
    // Forgets what is queued beyond the first keep samples (a device that
    // stopped taking them).
    virtual void drop_audio(size_t keep) { (void)keep; }
    // True when a pump ends as soon as the device takes samples from the
    // queue, and says so in machine().snd.device_took: a sound's wait for
    // room then sleeps until the take, instead of looking again in steps.
    virtual bool audio_wakes() { return false; }

    // Ends the process with this exit code; never returns.
    [[noreturn]] virtual void halt(int code) = 0;

    // The program passes a moment a kill could strike at (dos.h). A real
    // computer goes on; the test host may end the program there.
    virtual void stop_point(StopPoint) {}
};

}  // namespace pc
