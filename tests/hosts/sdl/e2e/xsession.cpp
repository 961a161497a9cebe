// SPDX-License-Identifier: GPL-2.0-or-later
#include "xsession.h"

#include <gtest/gtest.h>  // before Xlib, whose macros (None, Bool) would bend its names

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

int sh(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool have(const char* tool) { return sh(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

int Picture::count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += at(x, y) == colour;
    return n;
}

bool Picture::differs(const Picture& other, int x1, int y1, int x2, int y2) const {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (at(x, y) != other.at(x, y)) return true;
    return false;
}

std::array<std::array<int, 3>, 16> program_colours() {
    // Colour i shows palette value p[i]; a value's bits r'g'b'RGB give 42 for
    // RGB and 21 for r'g'b' in 6 bits.
    static const int p[16] = {0, 1, 2, 3, 4, 5, 6, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::array<std::array<int, 3>, 16> out{};
    for (int i = 0; i < 16; ++i) {
        int v = p[i];
        int six[3] = {((v >> 2) & 1) * 42 + ((v >> 5) & 1) * 21, ((v >> 1) & 1) * 42 + ((v >> 4) & 1) * 21,
                      (v & 1) * 42 + ((v >> 3) & 1) * 21};
        for (int k = 0; k < 3; ++k) out[i][k] = six[k] * 255 / 63;
    }
    return out;
}

bool read_ppm(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic;
    auto skip = [&f] {
        while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    };
    skip();
    f >> w;
    skip();
    f >> h;
    skip();
    f >> maxval;
    f.get();
    if (magic != "P6" || w <= 0 || h <= 0 || (maxval != 255 && maxval != 65535)) return false;
    // xwdtopnm writes 16-bit samples, big-endian; the high byte is the 8-bit value.
    size_t bytes = maxval == 255 ? 1 : 2;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 3 * bytes);
    f.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = raw[i * bytes];
    return static_cast<bool>(f);
}

Session::Session() : Session(TUMBLOX_PROGRAM) {}

// Xvfb picks a free display itself and names it on a pipe once it accepts
// connections, so no guess at a free number can race another server or a
// lock file that a killed one left behind.
bool Session::start_display() {
    int ready[2];
    if (pipe(ready) != 0) return false;
    xvfb_pid_ = fork();
    if (xvfb_pid_ == 0) {
        close(ready[0]);
        std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return false;
    display_ = std::atoi(number.c_str());
    return true;
}

void Session::start_program(const std::string& program) {
    program_pid_ = fork();
    if (program_pid_ == 0) {
        if (chdir(folder_.c_str()) != 0) _exit(127);
        std::FILE* out = std::freopen("stdout.txt", "w", stdout);
        std::FILE* err = std::freopen("stderr.txt", "w", stderr);
        (void)out, (void)err;
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments_) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

Session::Session(const std::string& program) : Session(program, {}, [](const std::string&) {}) {}

Session::Session(const std::string& program, Environment environment,
                 const std::function<void(const std::string&)>& prepare)
    : Session(program, {}, std::move(environment), prepare) {}

Session::Session(const std::string& program, std::vector<std::string> arguments, Environment environment,
                 const std::function<void(const std::string&)>& prepare)
    : environment_(std::move(environment)), arguments_(std::move(arguments)) {
    if (!have("Xvfb") || !have("xdotool") || !have("xwd") || !have("xwdtopnm")) return;
    folder_ = (fs::temp_directory_path() / ("tumblox-e2e-" + std::to_string(getpid()))).string();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& entry : fs::directory_iterator(TUMBLOX_DATA)) fs::copy(entry.path(), folder_);
    prepare(folder_);
    if (!start_display()) {
        std::fprintf(stderr, "the X server did not start\n");
        return;
    }
    setenv("DISPLAY", (":" + std::to_string(display_)).c_str(), 1);

    // Now and then a program started on a server that has just come up is
    // refused its first connection and ends as if there were no display;
    // such a start is tried again, a real failure fails all three times.
    for (int attempt = 0; attempt < 3 && window_ == 0; ++attempt) {
        start_program(program);
        for (int i = 0; i < 100 && window_ == 0; ++i) {
            std::string id = capture("xdotool search --name '^Tumblox$' 2>/dev/null | head -1");
            window_ = std::strtoul(id.c_str(), nullptr, 10);
            if (window_ != 0) break;
            int status = 0;
            if (waitpid(static_cast<pid_t>(program_pid_), &status, WNOHANG) == program_pid_) {
                std::fprintf(stderr, "the program ended at its start: %s\n", errors().c_str());
                program_pid_ = 0;
                break;
            }
            wait_ms(100);
        }
    }
    if (window_ == 0) {
        std::fprintf(stderr, "no window appeared; the program said: %s\n", errors().c_str());
        return;
    }
    std::istringstream geo(capture("xwininfo -id " + window_id() +
                                   " | awk '/Absolute upper-left X:/{print $4} /Absolute upper-left Y:/{print $4}"
                                   " /Width:/{print $2} /Height:/{print $2}'"));
    geo >> left_ >> top_ >> width_ >> height_;
    xdotool("windowfocus --sync " + window_id());
    wait_ms(500);
}

Session::~Session() {
    if (program_pid_ > 0 && waitpid(static_cast<pid_t>(program_pid_), nullptr, WNOHANG) == 0) {
        kill(static_cast<pid_t>(program_pid_), SIGKILL);
        waitpid(static_cast<pid_t>(program_pid_), nullptr, 0);
    }
    if (xvfb_pid_ > 0) {
        kill(static_cast<pid_t>(xvfb_pid_), SIGTERM);
        waitpid(static_cast<pid_t>(xvfb_pid_), nullptr, 0);
    }
    if (!folder_.empty() && !std::getenv("TUMBLOX_E2E_KEEP")) fs::remove_all(folder_);
}

std::string Session::xdotool(const std::string& args) const { return capture("xdotool " + args + " 2>&1"); }

namespace {

// A key of a chord by its key code: "F4", "Return", "c", "alt" (the left one).
KeyCode key_code(Display* d, const std::string& name) {
    static const std::array<std::pair<const char*, const char*>, 4> left{
        {{"alt", "Alt_L"}, {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}}};
    std::string symbol = name;
    for (const auto& [short_name, full] : left)
        if (name == short_name) symbol = full;
    const KeySym sym = XStringToKeysym(symbol.c_str());
    return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
}

}  // namespace

// Keys go down by their key codes, alone, as a person presses them. xdotool
// would hold down with a key the modifiers of the first entry of the key's
// type that reaches its symbol, and newer keyboard data map Alt to the
// function keys' first level (Alt+F4 gives F4 there too): its "F4" is Alt+F4.
void Session::key(const std::string& keys, int pause_ms) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        ADD_FAILURE() << "no X display for the keys " << keys;
        return;
    }
    std::istringstream chords(keys);
    for (std::string chord; chords >> chord;) {
        std::vector<KeyCode> codes;
        std::istringstream names(chord);
        for (std::string name; std::getline(names, name, '+');) {
            codes.push_back(key_code(d, name));
            if (codes.back() == 0) ADD_FAILURE() << "no key " << name << " in " << keys;
        }
        std::erase(codes, KeyCode{0});
        // A quick typist's 30 ms between the moves; the last key down comes up first.
        for (KeyCode code : codes) {
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XFlush(d);
            wait_ms(30);
        }
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
            XTestFakeKeyEvent(d, *code, False, CurrentTime);
            XFlush(d);
            wait_ms(30);
        }
    }
    XSync(d, False);
    XCloseDisplay(d);
    wait_ms(pause_ms);
}

void Session::type(const std::string& text) {
    xdotool("type --delay 80 '" + text + "'");
    wait_ms(150);
}

void Session::click(int x, int y) {
    int factor = width_ / 640;
    int ox = (width_ - 640 * factor) / 2, oy = (height_ - 480 * factor) / 2;
    int px = left_ + ox + x * factor + factor / 2, py = top_ + oy + y * factor + factor / 2;
    xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py));
    wait_ms(100);
    // A person's click lasts a little; a press and release in one poll are a release only.
    xdotool("mousedown 1");
    wait_ms(100);
    xdotool("mouseup 1");
    wait_ms(200);
}

void Session::move(int x, int y) {
    int factor = width_ / 640;
    int ox = (width_ - 640 * factor) / 2, oy = (height_ - 480 * factor) / 2;
    xdotool("mousemove " + std::to_string(left_ + ox + x * factor + factor / 2) + " " +
            std::to_string(top_ + oy + y * factor + factor / 2));
    wait_ms(150);
}

void Session::tap(int x, int y, int button) {
    move(x, y);
    const std::string b = std::to_string(button);
    xdotool("mousedown " + b + " mouseup " + b);  // one command: no pause between them
    wait_ms(200);
}

double Session::cpu_seconds() const {
    std::ifstream f("/proc/" + std::to_string(program_pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> Session::thread_names() const {
    std::vector<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(program_pid_) + "/task";
    std::error_code gone;  // the program ended: no threads
    for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
        std::ifstream f(task.path() / "comm");
        std::string name;
        if (std::getline(f, name)) names.push_back(name);
    }
    return names;
}

// What a window manager sends when the user clicks the close button.
void Session::close_window() const {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

void Session::signal(int sig) const {
    if (program_pid_ > 0) kill(static_cast<pid_t>(program_pid_), sig);
}

void Session::kill_display() {
    if (xvfb_pid_ <= 0) return;
    kill(static_cast<pid_t>(xvfb_pid_), SIGKILL);
    waitpid(static_cast<pid_t>(xvfb_pid_), nullptr, 0);
    xvfb_pid_ = 0;
}

std::string Session::errors() const {
    std::ifstream f(folder_ + "/stderr.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Session::wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Picture Session::shot() {
    Picture pic;
    std::string ppm = folder_ + "/shot.ppm";
    // The root window, cut to the program's window: xwdtopnm misreads the
    // DirectColor visual that the window itself may have.
    sh("xwd -silent -root | xwdtopnm > '" + ppm + "' 2>/dev/null");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (std::getenv("TUMBLOX_E2E_KEEP"))
        sh("cp '" + ppm + "' '" + folder_ + "/shot-" + std::to_string(++shots_) + ".ppm'");
    if (!read_ppm(ppm, w, h, rgb) || left_ + width_ > w || top_ + height_ > h) return pic;
    int factor = std::max(1, std::min(width_ / 640, height_ / 480));
    int ox = left_ + (width_ - 640 * factor) / 2, oy = top_ + (height_ - 480 * factor) / 2;
    auto colours = program_colours();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The centre of each scaled pixel, matched to the nearest colour.
            size_t i = (static_cast<size_t>(oy + y * factor + factor / 2) * w + ox + x * factor + factor / 2) * 3;
            int best = 0, best_d = 1 << 30;
            for (int c = 0; c < 16; ++c) {
                int d = 0;
                for (int k = 0; k < 3; ++k) d += (rgb[i + k] - colours[c][k]) * (rgb[i + k] - colours[c][k]);
                if (d < best_d) best_d = d, best = c;
            }
            pic.c[y * 640 + x] = static_cast<uint8_t>(best);
        }
    return pic;
}

int Session::wait_exit(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        int status = 0;
        if (waitpid(static_cast<pid_t>(program_pid_), &status, WNOHANG) > 0) {
            program_pid_ = 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        wait_ms(50);
    }
    return -1;
}

std::string Session::output() const {
    std::ifstream f(folder_ + "/stdout.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace e2e
