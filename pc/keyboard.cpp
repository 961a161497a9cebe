// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/keyboard.h"

#include "pc/input.h"
#include "pc/machine.h"
#include "pc/poll.h"
#include "pc/replay.h"

namespace pc {

namespace {

// The BIOS buffer holds 15 words; a full buffer drops keys (the PC beeps).
constexpr size_t buffer_size = 15;

// Only a word that found room counts in input_arrivals; a full buffer keeps its oldest words and
// drops the new one.
void store(uint16_t word) {
    Machine& m = machine();
    if (m.kbd.buffer.size() >= buffer_size) return;
    m.kbd.buffer.push_back(word);
    ++m.input_arrivals;
}

int64_t repeat_delay_us(int delay_code) { return int64_t{250'000} * ((delay_code & 3) + 1); }

// There is one repeating key, so a new press takes over from the one before. A word of -1 keeps
// the key held but silent until take_key_text supplies its character.
void start_repeat(int scan, int word) {
    Keyboard& k = machine().kbd;
    k.held_scan = scan;
    k.held_word = word;
    k.next_repeat_us = at_once::now_us() + repeat_delay_us(k.delay_code);
}

}  // namespace

int64_t repeat_interval_us(int rate_code) {
    // Period = (8 + A) * 2^B * 4.17 ms, A the low three bits, B the next two.
    int a = rate_code & 7, b = (rate_code >> 3) & 3;
    // Rate code 0x0B gives a = 3 and b = 1, so 11 * 2 * 4170 = 91,740 us, about 10.9 repeats a
    // second.
    return static_cast<int64_t>((8 + a) * (1 << b) * 4170);
}

void key_press(uint8_t scan, int bios) { host_input({HostInput::press, scan, bios}); }
void key_text(uint8_t character) { host_input({HostInput::text, character}); }
void key_release(uint8_t scan) { host_input({HostInput::release, scan}); }

void take_key_press(uint8_t scan, int bios) {
    Machine& m = machine();
    m.kbd.lastscan = scan & 0x7F;
    if (bios >= 0) store(static_cast<uint16_t>(bios));
    start_repeat(scan & 0x7F, bios);
}

// With no key held, the character is stored with scan code 0 and does not repeat. Otherwise the
// repeat delay still runs from the press.
void take_key_text(uint8_t character) {
    Keyboard& k = machine().kbd;
    int scan = k.held_scan >= 0 ? k.held_scan : 0;
    int word = scan << 8 | character;
    store(static_cast<uint16_t>(word));
    if (k.held_scan >= 0) k.held_word = word;
}

void take_key_release(uint8_t scan) {
    Keyboard& k = machine().kbd;
    k.lastscan = static_cast<uint8_t>((scan & 0x7F) | 0x80);
    // Releasing a key other than the repeating one leaves the repeat running.
    if (k.held_scan == (scan & 0x7F)) k.held_scan = k.held_word = -1;
}

void repeat_keys(int64_t now) {
    Keyboard& k = machine().kbd;
    if (k.held_scan < 0 || k.held_word < 0) return;
    while (k.next_repeat_us <= now) {
        store(static_cast<uint16_t>(k.held_word));
        k.lastscan = static_cast<uint8_t>(k.held_scan);
        // Counted from the due time, not from now, so a late call catches up: at 91,740 us apart,
        // a call 200 ms late stores three words.
        k.next_repeat_us += repeat_interval_us(k.rate_code);
    }
}

void set_typematic(int delay_code, int rate_code) {
    Keyboard& k = machine().kbd;
    k.delay_code = delay_code & 3;
    k.rate_code = rate_code & 31;
}

bool keypressed() {
    Keyboard& k = machine().kbd;
    // A half-read extended key counts as waiting, and the poll runs only when nothing is there
    // yet.
    if (k.pending_scan >= 0 || !k.buffer.empty()) return true;
    poll_point(false);
    return k.pending_scan >= 0 || !k.buffer.empty();
}

uint8_t readkey() {
    Keyboard& k = machine().kbd;
    if (k.pending_scan >= 0) {
        auto scan = static_cast<uint8_t>(k.pending_scan);
        k.pending_scan = -1;
        return scan;
    }
    while (k.buffer.empty()) poll_point(false);
    uint16_t word = k.buffer.front();
    k.buffer.pop_front();
    auto ch = static_cast<uint8_t>(word & 0xFF);
    // Up arrives as 0x4800: this call returns 0 and the next one 72, before any newer word.
    if (ch == 0) {
        k.pending_scan = word >> 8;
        return 0;
    }
    return ch;
}

uint8_t lastscan() { return machine().kbd.lastscan; }

KeyUse key_use() { return machine().kbd.use; }

// The old use is saved before the body overwrites it, so nested holders must end in reverse order.
KeyUseHeld::KeyUseHeld(KeyUse use) : previous_(machine().kbd.use) { machine().kbd.use = use; }

KeyUseHeld::~KeyUseHeld() { machine().kbd.use = previous_; }

}  // namespace pc
