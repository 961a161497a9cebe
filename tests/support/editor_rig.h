// SPDX-License-Identifier: GPL-2.0-or-later
// The editor driven through its key loop: a script of keys and clicks, the
// editor opened on a text, and the files it leaves looked at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/input.h"
#include "tests/support/rig.h"
#include "toolkit/editor/editor.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/windows.h"

namespace test {

using Lines = std::vector<std::string>;

// BIOS words of the editor's keys that the host does not name.
constexpr uint16_t ctrl_b = 0x3002, ctrl_c = 0x2E03, ctrl_k = 0x250B, ctrl_v = 0x2F16;

class EditorScript : public Rig {
protected:
    static constexpr int win_x = 65, win_y = 125, rows = 17;

    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
    }

    // ---- the script: every step some virtual milliseconds after the one before
    int64_t t = 0;
    void press(uint16_t word) {
        // Ctrl+K is let go between the two keys of a block command, as a person types them.
        if (word == ctrl_k) {
            auto scan = static_cast<uint8_t>(word >> 8);
            host.after(t += 20'000, [scan, word] { pc::key_press(scan, word); });
            host.after(t += 20'000, [scan] { pc::key_release(scan); });
            return;
        }
        host.key(word, t += 20'000);
    }
    void press(std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) press(w);
    }
    void type(const std::string& s) {
        for (char c : s) press(hosts::keys::ch(c));
    }
    void then(std::function<void()> action) { host.after(t += 20'000, std::move(action)); }
    // Notes whether a box stands over the editor's window at this point of the script.
    void note_box(bool& shown) {
        then([&shown] { shown = toolkit::wins.nwin >= 2; });
    }
    // Save As under a name typed into the emptied field.
    void save_as(const std::string& name) {
        press(hosts::keys::f2);
        host.click(win_x + 140 + 15 + 4, win_y + 5 * rows - 10 + 61 + 2, 0, t += 500'000);
        t += 500'000;
        type(name);
        press(hosts::keys::enter);
    }
    void abandon_and_exit() { press({hosts::keys::esc, hosts::keys::enter}); }

    struct Outcome {
        uint16_t line;
        uint8_t col;
        bool saved;
    };
    Outcome edit(const std::string& name, uint16_t line = 1, uint8_t col = 1, uint8_t window_rows = rows) {
        host.after(t + 120'000'000, [] { throw std::runtime_error("the editor is still open"); });
        Outcome o{line, col, false};
        toolkit::editfile(win_x, win_y, window_rows, o.saved, "TEST", "", name, o.line, o.col);
        t = 0;
        return o;
    }

    // The editor run as edit() runs it, until the machine stops it dead:
    // the exit code, or -1 when the editor was left as usual.
    int edit_until_stopped(const std::string& name) {
        try {
            edit(name);
        } catch (const hosts::Halted& h) {
            t = 0;
            return h.code;
        }
        return -1;
    }
    // The program started again after a kill, in the same folder.
    void start_again() {
        switch_on();
        start_toolkit();
    }

    static void write_lines(const std::string& name, const Lines& lines) {
        std::ofstream f(name, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
    }
    static Lines lines_of(const std::string& name) {
        std::string s = read_file(name);
        Lines l;
        for (size_t at = 0; at < s.size();) {
            size_t end = s.find("\r\n", at);
            if (end == std::string::npos) end = s.size();
            l.push_back(s.substr(at, end - at));
            at = end + 2;
        }
        return l;
    }
    // The working file's records, as lines.
    static Lines records_of(const std::string& name) {
        std::string s = read_file(name);
        Lines l;
        for (size_t at = 0; at + toolkit::edit_record_size <= s.size(); at += toolkit::edit_record_size)
            l.push_back(s.substr(at + 1, static_cast<unsigned char>(s[at])));
        return l;
    }

    // A box over the editor as it showed: where it stood and its title bar.
    struct Box {
        int x = 0, y = 0, dx = 0, dy = 0;
        std::vector<uint8_t> bar;
    };
    void note_box(Box& box) {
        then([&box] {
            const toolkit::Window& w = toolkit::wins.win[toolkit::wins.nwin];
            if (toolkit::wins.nwin >= 2) box = {w.x, w.y, w.dx, w.dy, title_bar(w.x, w.y, w.dx)};
        });
    }
    // Whether the box's title bar showed this title: the same box drawn afresh.
    static bool titled(const Box& box, const std::string& title) {
        if (box.bar.empty()) return false;
        toolkit::activewindow(0);
        toolkit::savewindow(box.x, box.y, box.dx, box.dy, true);
        const uint16_t margin = toolkit::wins.win[toolkit::wins.nwin].dx - box.dx;
        toolkit::restorewindow();
        toolkit::savewindow(box.x, box.y, box.dx - margin, box.dy - margin, true);
        pc::settextstyle(pc::default_font, 0, 0);
        toolkit::winframe(title, 3);
        const bool same = title_bar(box.x, box.y, box.dx) == box.bar;
        toolkit::restorewindow();
        return same;
    }

private:
    static std::vector<uint8_t> title_bar(int x, int y, int dx) {
        std::vector<uint8_t> bar;
        for (int row = y + 6; row <= y + 19; ++row)
            for (int col = x + 6; col <= x + dx - 14; ++col) bar.push_back(static_cast<uint8_t>(pixel(col, row)));
        return bar;
    }
};

}  // namespace test
