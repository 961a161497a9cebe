// SPDX-License-Identifier: GPL-2.0-or-later
// A virtual X display with the program running in it, driven with xdotool and
// photographed with xwd, for tests that see the program as a person does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Runs a shell command; answers its exit code.
int sh(const std::string& command);
// Runs a shell command; answers what it printed.
std::string capture(const std::string& command);
bool have(const char* tool);

// The 640 x 480 picture as colour numbers, read back from a screenshot of
// the scaled window.
struct Picture {
    std::vector<uint8_t> c = std::vector<uint8_t>(640 * 480, 255);
    int at(int x, int y) const { return c[y * 640 + x]; }
    int count(int x1, int y1, int x2, int y2, int colour) const;
    bool differs(const Picture& other, int x1, int y1, int x2, int y2) const;
};

// The 16 colours of the program's palette as 8-bit RGB.
std::array<std::array<int, 3>, 16> program_colours();
// Reads a binary PPM (P6); false when it is not one.
bool read_ppm(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb);

class Session {
public:
    // Starts Xvfb and the program in a fresh folder holding the data files.
    // Keys and clicks go through the X test extension, as from real devices,
    // to the program's window, which has the focus.
    Session();
    // The same with another build of the program.
    explicit Session(const std::string& program);
    // The program with more environment variables, after prepare has put
    // what it needs into its folder.
    using Environment = std::vector<std::pair<std::string, std::string>>;
    Session(const std::string& program, Environment environment,
            const std::function<void(const std::string&)>& prepare);
    // The same with arguments for the program.
    Session(const std::string& program, std::vector<std::string> arguments, Environment environment,
            const std::function<void(const std::string&)>& prepare);
    ~Session();
    bool started() const { return window_ != 0; }
    const std::string& folder() const { return folder_; }
    std::string window_id() const { return std::to_string(window_); }

    int width() const { return width_; }
    int height() const { return height_; }

    // Chords apart by spaces, each of key names joined by '+': the X names of
    // the keys ("F4", "Return", "c"), alt, ctrl, shift and super the left ones.
    // Then waits pause_ms.
    void key(const std::string& keys, int pause_ms = 150);
    void type(const std::string& text);
    // A click at a point of the 640 x 480 picture, at its scaled place.
    void click(int x, int y);
    void wait_ms(int ms);

    // Moves the pointer to a point of the picture.
    void move(int x, int y);
    // Press and release of a button handed over together, as a touchpad's
    // tap arrives; button 2 is the middle one.
    void tap(int x, int y, int button = 1);
    // Processor seconds the program has used so far (user and system).
    double cpu_seconds() const;
    // The names of the program's threads.
    std::vector<std::string> thread_names() const;
    void signal(int sig) const;
    // The window's close button, as a window manager reports it.
    void close_window() const;
    // Kills the X server under the running program.
    void kill_display();
    std::string errors() const;

    Picture shot();
    // Waits up to timeout_ms for the program to end; its exit code or -1.
    int wait_exit(int timeout_ms);
    std::string output() const;

private:
    std::string xdotool(const std::string& args) const;
    bool start_display();
    void start_program(const std::string& program);
    Environment environment_;
    std::vector<std::string> arguments_;
    int display_ = 0;
    long xvfb_pid_ = 0, program_pid_ = 0;
    unsigned long window_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int shots_ = 0;
    std::string folder_;
};

}  // namespace e2e
