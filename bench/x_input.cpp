// SPDX-License-Identifier: GPL-2.0-or-later
// The bench's hands and eyes at the X server: types keys into the focused
// window through XTEST, and watches a window's pixels through DAMAGE, so the
// game and its peer get the same key stream and are timed the same way.
//
//   x_input stream RATE SECONDS SEED KEY...  random KEYs (keysym names), RATE a second
//   x_input hold KEY SECONDS [unrepeated]    one key held down (unrepeated: the
//                                            X server's autorepeat off meanwhile)
//                                            (both print "presses: N", the presses
//                                            the focused window got, and "first press:
//                                            US", the steady clock's microseconds then;
//                                            hold also the server's repeats a second)
//   x_input latency WINDOW COUNT KEY...      key to frame: each KEY in turn, then the
//                                            milliseconds until WINDOW's pixels change
//   x_input tally PID FILE COMMAND [ARG...]  runs COMMAND and writes into FILE what
//                                            process PID's threads took meanwhile
//   x_input start NAME PROGRAM [ARG...]      exec to the first picture in the window
//                                            called NAME, and the program's memory then
//   x_input watch WINDOW SECONDS             the frames WINDOW shows meanwhile, and
//                                            the pixels they change
//   x_input moved WINDOW COUNT X1 X2         key to the frame that shows the key's own
//                                            change while pieces fall: Left and Right in
//                                            turn, the frame whose change between window
//                                            columns X1 and X2 reaches past that of the
//                                            falls before it, on the key's side
//
// tally writes "cpu_ns: C", "wakes: W" and "ns: T": the processor time of
// all PID's threads in nanoseconds (from schedstat), the times they slept and
// were woken (their voluntary context switches) and the time COMMAND took;
// then "thread NAME: W wakes" for each name of thread.
// The threads are read every 20 ms, so that one that ends meanwhile (a sound
// device's, which rests a second after the last sound) still counts.
// latency prints "key to frame: median M ms, 90th percentile P ms (N keys)";
// start prints "start: T ms", "memory: K kB" (resident) and "pss: K kB" (its
// proportional share of what it maps, the libraries shared with other
// programs divided among them), one second after the first picture, and ends
// the program; watch prints "frames: N" and "pixels: P".
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <dirent.h>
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
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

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

long long steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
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
    long sent = 0;
    long long first = 0;
    while (ms_since(start) < seconds * 1000) {
        ++sent;
        KeyCode k = keys[pick(random)];
        const double g = gap(random);
        if (sent == 1) first = steady_us();
        send_key(d, k, true);
        sleep_ms(tap_ms);
        send_key(d, k, false);
        sleep_ms(std::max(0.0, g - tap_ms));
    }
    std::printf("presses: %ld\nfirst press: %lld\n", sent, first);
    return 0;
}

// Also says how many presses the window got: the first and the server's
// own repeats, at its repeat delay and rate. With "unrepeated" the server
// repeats no key meanwhile (its autorepeat off, as it was again after): what
// a held key costs a program without the repeats that come from below it.
int hold(Display* d, int argc, char** argv) {
    KeyCode k = keycode(d, argv[2]);
    const double ms = std::atof(argv[3]) * 1000;
    const bool unrepeated = argc > 4 && !std::strcmp(argv[4], "unrepeated");
    XKeyboardState before;
    XGetKeyboardControl(d, &before);
    if (unrepeated) XAutoRepeatOff(d);
    const long long first = steady_us();
    send_key(d, k, true);
    sleep_ms(ms);
    send_key(d, k, false);
    if (unrepeated && before.global_auto_repeat == AutoRepeatModeOn) XAutoRepeatOn(d);
    XSync(d, False);
    unsigned delay = 660, interval = 40;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    const long repeats = unrepeated || ms <= delay ? 0 : static_cast<long>((ms - delay) / std::max(1u, interval));
    const double rate = unrepeated ? 0 : 1000.0 / std::max(1u, interval);
    std::printf("presses: %ld\nfirst press: %lld\nthe server's repeats a second: %.1f\n", 1 + repeats, first, rate);
    return 0;
}

// Waits for damage to WINDOW up to timeout_ms; true when some came, which is
// then taken away (into parts, when it is given).
bool wait_damage(Display* d, int damage_base, Damage damage, double timeout_ms, XserverRegion parts = None) {
    const auto start = Clock::now();
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damage_base + XDamageNotify) {
                XDamageSubtract(d, damage, None, parts);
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

// The line bench/input_cost.sh reads: key to frame over the keys a frame showed.
int report_key_to_frame(const std::vector<double>& figures, int count) {
    if (figures.empty()) {
        std::printf("key to frame: no frame\n");
        return 1;
    }
    std::printf("key to frame: median %.2f ms, 90th percentile %.2f ms (%zu keys, %d sent)\n", percentile(figures, 0.5),
                percentile(figures, 0.9), figures.size(), count);
    return 0;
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
    return report_key_to_frame(figures, count);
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

// A figure in kB from one of the process's own tables in /proc.
long proc_kb(pid_t pid, const char* table, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/" + table);
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// What one thread has taken so far: processor nanoseconds and wake-ups.
struct Taken {
    long long cpu_ns = 0, wakes = 0;
    std::string name;
};

bool read_thread(const std::string& task, Taken& t) {
    std::ifstream sched(task + "/schedstat"), status(task + "/status"), comm(task + "/comm");
    if (!(sched >> t.cpu_ns)) return false;
    std::getline(comm, t.name);
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakes = std::atoll(line.c_str() + 24);
    return true;
}

// Every thread of the process now, by thread id; a thread seen before keeps
// its last figures when it has ended since.
void read_threads(pid_t pid, std::map<long, Taken>& threads) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        Taken t;
        if (read_thread(tasks + "/" + e->d_name, t)) threads[std::atol(e->d_name)] = t;
    }
    closedir(dir);
}

int tally(char** argv) {
    const pid_t whom = static_cast<pid_t>(std::atol(argv[2]));
    std::map<long, Taken> before, after;
    read_threads(whom, before);
    after = before;
    const auto start = Clock::now();
    const pid_t command = fork();
    if (command == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    if (command < 0) return 2;
    int status = 0;
    while (waitpid(command, &status, WNOHANG) == 0) {
        read_threads(whom, after);
        sleep_ms(20);
    }
    read_threads(whom, after);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    Taken sum;
    std::map<std::string, long long> wakes_by_name;
    for (const auto& [tid, t] : after) {
        const auto was = before.find(tid);
        const Taken from = was == before.end() ? Taken{} : was->second;
        sum.cpu_ns += t.cpu_ns - from.cpu_ns, sum.wakes += t.wakes - from.wakes;
        wakes_by_name[t.name] += t.wakes - from.wakes;
    }
    std::FILE* out = std::fopen(argv[3], "w");
    if (!out) return 2;
    std::fprintf(out, "cpu_ns: %lld\nwakes: %lld\nns: %.0f\n", sum.cpu_ns, sum.wakes, ns);
    for (const auto& [name, wakes] : wakes_by_name) std::fprintf(out, "thread %s: %lld wakes\n", name.c_str(), wakes);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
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
        std::printf("start: %.1f ms\nmemory: %ld kB\npss: %ld kB\n", shown, proc_kb(pid, "status", "VmRSS:"),
                    proc_kb(pid, "smaps_rollup", "Pss:"));
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 40 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) sleep_ms(50);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return code;
}

// The leftmost and rightmost window column of a change within x1 to x2.
void extent(Display* d, XserverRegion parts, int x1, int x2, int& lo, int& hi) {
    int n = 0;
    XRectangle* r = XFixesFetchRegion(d, parts, &n);
    for (int i = 0; i < n; ++i) {
        const int a = std::max(x1, int{r[i].x}), b = std::min(x2, r[i].x + r[i].width - 1);
        if (a <= b) lo = std::min(lo, a), hi = std::max(hi, b);
    }
    if (r) XFree(r);
}

// A key's own change: the falling piece, moved one column, changes the
// column beside those its falls change.
int moved(Display* d, char** argv) {
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const int count = std::atoi(argv[3]), x1 = std::atoi(argv[4]), x2 = std::atoi(argv[5]);
    const KeyCode left = keycode(d, "Left"), right = keycode(d, "Right");
    int event_base = 0, error_base = 0, fixes_event = 0, fixes_error = 0;
    if (!XDamageQueryExtension(d, &event_base, &error_base) || !XFixesQueryExtension(d, &fixes_event, &fixes_error))
        return 2;
    Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    XserverRegion parts = XFixesCreateRegion(d, nullptr, 0);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> pause(80, 160);
    std::vector<double> figures;
    drain_damage(d, damage);
    for (int i = 0; i < count; ++i) {
        int lo = INT32_MAX, hi = INT32_MIN;
        const double quiet = pause(random);
        const auto begun = Clock::now();
        while (wait_damage(d, event_base, damage, quiet - ms_since(begun), parts)) extent(d, parts, x1, x2, lo, hi);
        const bool to_left = i % 2 == 0;
        const KeyCode k = to_left ? left : right;
        const auto sent = Clock::now();
        send_key(d, k, true);
        while (wait_damage(d, event_base, damage, 1000 - ms_since(sent), parts)) {
            int a = INT32_MAX, b = INT32_MIN;
            extent(d, parts, x1, x2, a, b);
            if (a > b) continue;
            if (lo > hi || (to_left ? a < lo : b > hi)) {
                figures.push_back(ms_since(sent));
                break;
            }
        }
        sleep_ms(tap_ms);
        send_key(d, k, false);
    }
    XFixesDestroyRegion(d, parts);
    XDamageDestroy(d, damage);
    return report_key_to_frame(figures, count);
}

// Each frame is the damage that gathered since the last look; its pixels
// are those of the region it covers.
int watch(Display* d, char** argv) {
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const double seconds = std::atof(argv[3]);
    int event_base = 0, error_base = 0, fixes_event = 0, fixes_error = 0;
    if (!XDamageQueryExtension(d, &event_base, &error_base) || !XFixesQueryExtension(d, &fixes_event, &fixes_error))
        return 2;
    Damage damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    XserverRegion parts = XFixesCreateRegion(d, nullptr, 0);
    drain_damage(d, damage);
    long frames = 0;
    double pixels = 0;
    const auto start = Clock::now();
    while (wait_damage(d, event_base, damage, seconds * 1000 - ms_since(start), parts)) {
        ++frames;
        int n = 0;
        XRectangle* r = XFixesFetchRegion(d, parts, &n);
        for (int i = 0; i < n; ++i) pixels += double(r[i].width) * r[i].height;
        if (r) XFree(r);
    }
    XFixesDestroyRegion(d, parts);
    XDamageDestroy(d, damage);
    std::printf("frames: %ld\npixels: %.0f\n", frames, pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "tally") {  // no display needed
        if (argc < 5) return 2;
        return tally(argv);
    }
    const int needs = what == "stream"    ? 6
                      : what == "hold"    ? 4
                      : what == "latency" ? 5
                      : what == "start"   ? 4
                      : what == "watch"   ? 4
                      : what == "moved"   ? 6
                                          : 99;
    if (argc < needs) {
        std::fprintf(stderr, "usage: x_input stream|hold|latency|start|watch|moved|tally ... (see the source)\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    int code = what == "stream"    ? stream(d, argc, argv)
               : what == "hold"    ? hold(d, argc, argv)
               : what == "latency" ? latency(d, argc, argv)
               : what == "watch"   ? watch(d, argv)
               : what == "moved"   ? moved(d, argv)
                                   : start(d, argv);
    XCloseDisplay(d);
    return code;
}
