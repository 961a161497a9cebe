// SPDX-License-Identifier: GPL-2.0-or-later
// The bench's hands and eyes at the X server: types keys into the focused
// window through XTEST, and watches a window's pixels through DAMAGE, so the
// game and its peer get the same key stream and are timed the same way.
//
//   x_input stream RATE SECONDS SEED KEY...  random KEYs (keysym names), RATE a second
//   x_input hold KEY SECONDS                 one key held down
//   x_input latency WINDOW COUNT KEY...      key to frame: each KEY in turn, then the
//                                            milliseconds until WINDOW's pixels change
//   x_input start NAME PROGRAM [ARG...]      exec to the first picture in the window
//                                            called NAME, and the program's memory then
//
// latency prints "key to frame: median M ms, 90th percentile P ms (N keys)";
// start prints "start: T ms" and "memory: K kB" (resident, one second after
// the first picture) and ends the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void sleep_ms(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

// How long a typed key stays down: a quick typist's tap.
constexpr double tap_ms = 30;

KeyCode keycode(Display* d, const char* name) {
    KeySym sym = XStringToKeysym(name);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) {
        std::fprintf(stderr, "x_input: no key %s\n", name);
        std::exit(2);
    }
    return code;
}

std::vector<KeyCode> keycodes(Display* d, int argc, char** argv, int first) {
    std::vector<KeyCode> codes;
    for (int i = first; i < argc; ++i) codes.push_back(keycode(d, argv[i]));
    if (codes.empty()) std::exit(2);
    return codes;
}

void send_key(Display* d, KeyCode k, bool down) {
    XTestFakeKeyEvent(d, k, down, CurrentTime);
    XFlush(d);
}

// Keys at random from the list, each tapped, RATE a second on average
// (gaps spread evenly from half to one and a half of the mean).
int stream(Display* d, int argc, char** argv) {
    const double rate = std::atof(argv[2]), seconds = std::atof(argv[3]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[4])));
    const std::vector<KeyCode> keys = keycodes(d, argc, argv, 5);
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    std::uniform_real_distribution<double> gap(0.5 / rate * 1000, 1.5 / rate * 1000);
    const auto start = Clock::now();
    while (ms_since(start) < seconds * 1000) {
        KeyCode k = keys[pick(random)];
        const double g = gap(random);
        send_key(d, k, true);
        sleep_ms(tap_ms);
        send_key(d, k, false);
        sleep_ms(std::max(0.0, g - tap_ms));
    }
    return 0;
}

int hold(Display* d, char** argv) {
    KeyCode k = keycode(d, argv[2]);
    send_key(d, k, true);
    sleep_ms(std::atof(argv[3]) * 1000);
    send_key(d, k, false);
    XSync(d, False);
    return 0;
}

// Waits for damage to WINDOW up to timeout_ms; true when some came.
bool wait_damage(Display* d, int damage_base, Damage damage, double timeout_ms) {
    const auto start = Clock::now();
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damage_base + XDamageNotify) {
                XDamageSubtract(d, damage, None, None);
                return true;
            }
        }
        const double left = timeout_ms - ms_since(start);
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}

// Forgets the damage so far: the next frame counts from here.
void drain_damage(Display* d, Damage damage) {
    XDamageSubtract(d, damage, None, None);
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int latency(Display* d, int argc, char** argv) {
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const int count = std::atoi(argv[3]);
    const std::vector<KeyCode> keys = keycodes(d, argc, argv, 4);
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(d, &event_base, &error_base)) return 2;
    Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> pause(80, 160);
    std::vector<double> figures;
    for (int i = 0; i < count; ++i) {
        drain_damage(d, damage);
        const KeyCode k = keys[static_cast<size_t>(i) % keys.size()];
        const auto sent = Clock::now();
        send_key(d, k, true);
        if (wait_damage(d, event_base, damage, 1000)) figures.push_back(ms_since(sent));
        sleep_ms(tap_ms);
        send_key(d, k, false);
        sleep_ms(pause(random));
    }
    XDamageDestroy(d, damage);
    if (figures.empty()) {
        std::printf("key to frame: no frame\n");
        return 1;
    }
    std::printf("key to frame: median %.2f ms, 90th percentile %.2f ms (%zu keys, %d sent)\n",
                percentile(figures, 0.5), percentile(figures, 0.9), figures.size(), count);
    return 0;
}

Window find_named(Display* d, Window parent, const char* name) {
    Window root_return, parent_return, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, parent, &root_return, &parent_return, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            if (!std::strcmp(title, name)) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// True when the middle row of the window shows anything but black.
bool shows_picture(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 1) return false;
    XImage* row = XGetImage(d, w, 0, a.height / 2, static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
    if (!row) return false;
    bool any = false;
    for (int x = 0; x < a.width && !any; ++x) any = (XGetPixel(row, x, 0) & 0xFFFFFF) != 0;
    XDestroyImage(row);
    return any;
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int start(Display* d, char** argv) {
    XSetErrorHandler(ignore_errors);  // the window may go while it is looked at
    const char* name = argv[2];
    const auto begun = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    Window w = 0;
    double shown = -1;
    while (ms_since(begun) < 5000) {
        if (!w) w = find_named(d, DefaultRootWindow(d), name);
        if (w && shows_picture(d, w)) {
            shown = ms_since(begun);
            break;
        }
        sleep_ms(0.5);
    }
    int code = 0;
    if (shown < 0) {
        std::printf("start: no picture\n");
        code = 1;
    } else {
        sleep_ms(1000);
        std::printf("start: %.1f ms\nmemory: %ld kB\n", shown, resident_kb(pid));
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 40 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) sleep_ms(50);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const int needs = what == "stream" ? 6 : what == "hold" ? 4 : what == "latency" ? 5 : what == "start" ? 4 : 99;
    if (argc < needs) {
        std::fprintf(stderr, "usage: x_input stream|hold|latency|start ... (see the source)\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    int code = what == "stream" ? stream(d, argc, argv)
               : what == "hold" ? hold(d, argv)
               : what == "latency" ? latency(d, argc, argv)
                                   : start(d, argv);
    XCloseDisplay(d);
    return code;
}
