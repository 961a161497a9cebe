#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every benchmark and script of bench/ and prints one table: each figure,
# its goal where it has one, and the peer's figure where there is one (Pillow
# writing the same photo, a plain SDL2 window with the game's hints for the
# shares of a core and the wake-ups at rest and under keys, for key to frame,
# start and memory). Figures without such a peer are counted in the machine's
# pace (bench/pace.h) timed in the same run.
# Usage: bench/run.sh [build folder]   (default build/; a Release build gives
# the fair figures). It installs what it needs when it is missing (Debian's
# packages of tools/deps.sh: the build's and the tests', Xvfb, xdotool and
# python3-pil among them) and builds the benchmarks in the folder when they
# are not there. A step that fails, or whose tool is missing, leaves its rows
# out with a word, and the rest of the table still prints.
# Takes about six minutes; the raw outputs stay in the folder it names.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build}")
out=$(mktemp -d)
bench="$build/bench"

cd "$top"
. tools/deps.sh
need_packages $build_packages $test_packages $bench_packages
[ -x "$bench/screen_bench" ] || cmake -S "$top" -B "$build" -DBUILD_TESTING=ON -DTUMBLOX_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

# step NAME COMMAND...: runs one benchmark into $out/NAME.txt; a failure is
# noted in $out/NAME.failed, and the table says so in its rows' place.
step() {
    name=$1
    shift
    echo "running $name" >&2
    (cd "$out" && "$@") >"$out/$name.txt" 2>"$out/$name.err" || echo "exit code $?: $(tail -1 "$out/$name.err")" >"$out/$name.failed"
}
gbench() {  # name: Google Benchmark's own report, as JSON
    step "$1" "$bench/$1" --benchmark_out="$out/$1.json" --benchmark_out_format=json
}

gbench screen_bench
gbench game_bench
gbench export_bench
gbench editor_bench
step pcx_vs_pillow /usr/bin/python3 "$top/bench/pcx_vs_pillow.py" "$bench/export_bench"
step start_time "$top/bench/start_time.sh" "$build/tumblox" 11
step idle_cost "$top/bench/idle_cost.sh" "$build/tumblox"
step input_cost "$top/bench/input_cost.sh" "$build/tumblox"

/usr/bin/python3 - "$out" <<'EOF'
import json, os, re, sys

out = sys.argv[1]
rows = []  # (figure, ours, goal, peer, met): met None when there is no goal


def add(figure, ours, goal="", peer="", met=None):
    rows.append((figure, ours, goal, peer, met))


def runs(name):
    with open(os.path.join(out, name + ".json")) as f:
        return [r for r in json.load(f)["benchmarks"] if r.get("run_type") == "iteration"]


def ms(run):
    return run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]


def text(name):
    with open(os.path.join(out, name)) as f:
        return f.read()


def number(pattern, s):
    return float(re.search(pattern, s).group(1))


def failed(name):
    path = os.path.join(out, name + ".failed")
    return open(path).read().strip() if os.path.exists(path) else None


def section(name, rows_of):
    """The rows of one step, or one row that says why there are none."""
    why = failed(name)
    if why is None:
        try:
            rows_of()
            return
        except (OSError, KeyError, ValueError, AttributeError) as e:
            why = "its output was not understood (%s: %s)" % (type(e).__name__, e)
    add("%s: skipped" % name, "", "", why)


# Figures that have no peer doing the same work are counted in the machine's
# pace, timed in the same run (bench/pace.h: plain copies of a frame's
# bytes), and their goals are 1.5 times what they were when the goals were
# set, so that a change of the code that makes one half as fast again shows.
def pace_ns(name):
    return ns([r for r in runs(name) if r["name"] == "MachinePace"][0])


def ns(run, key="cpu_time"):
    return run[key] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]


def paced(figure, value_ns, pace, goal, shown):
    copies = value_ns / pace
    add(figure, "%s (%s copies)" % (shown, format(round(copies, 2 if copies < 10 else 0), ",")),
        "<= %s copies" % format(goal, ","), "", met=copies <= goal)


def screen_bench_rows():
    goals = {"FullScreenBar": 1.1, "Text80x60": 60, "SaveAndRestorePanel": 2.6, "ConvertFrame": 32}
    pace = pace_ns("screen_bench")
    add("the machine's pace: a frame's bytes copied (screen_bench)", "%.2f us" % (pace / 1e3))
    for r in runs("screen_bench"):
        if r["name"] in goals:
            paced("screen: " + r["name"], ns(r), pace, goals[r["name"]], "%.1f us" % (ns(r) / 1e3))


section("screen_bench", screen_bench_rows)


def game_bench_rows():
    pace = pace_ns("game_bench")
    for r in runs("game_bench"):
        if r["name"] == "MachinePace":
            continue
        add("game: 10,000 pieces under random keys, real time", "%.2f s" % r["real_s"])
        add("game: the same, pieces a second of virtual play", "%.2f" % r["pieces_per_virtual_s"])
        add("game: virtual play against real time (nobody listens)", "%.0f x" % r["times_real_time"])
        paced("game: the session's processor time", r["cpu_s"] * 1e9, pace, 770000, "%.2f s" % r["cpu_s"])


section("game_bench", game_bench_rows)


def export_bench_rows():
    export_names = {
        "FrameCopyBaseline": "export: a copy of the whole frame (baseline)",
        "SavePcx/0": "export: photo, b & w, with its sync (disk)",
        "SavePcx/1": "export: photo, colour, with its sync (disk)",
        "PhotoSync/real_time": "export: the sync of a photo alone (disk)",
        "Hardcopy/1": "export: printout, 9-pin",
        "Hardcopy/2": "export: printout, 24-pin",
        "Hardcopy/4": "export: printout, laser",
    }
    for r in runs("export_bench"):
        add(export_names.get(r["name"], "export: " + r["name"]), "%.3f ms" % ms(r))


section("export_bench", export_bench_rows)


def editor_bench_rows():
    editor = {int(r["name"].split("/")[1]): r for r in runs("editor_bench") if r["name"].startswith("EditLongText")}
    pace = pace_ns("editor_bench")
    goals = {1000: 900, 32767: 15500}
    for lines, r in sorted(editor.items()):
        t, cpu = r["open_page_ms"], r["open_page_cpu_ms"]
        paced("editor: open %s lines and page through (processor)" % format(lines, ","), cpu * 1e6, pace, goals[lines],
              "%.1f ms, %.1f ms with the disk" % (cpu, t))
        add("editor: %s lines, type and save" % format(lines, ","), "%.1f ms" % r["type_save_ms"])
    peaks = [r["peak_kB"] for r in editor.values()]
    flat = max(peaks) - min(peaks) <= 1024
    add("editor: peak memory (1,000 / 32,767 lines)", " / ".join("%.0f kB" % p for p in peaks),
        "flat, about 5 MB", met=flat and max(peaks) <= 6 * 1024)


section("editor_bench", editor_bench_rows)


def pcx_vs_pillow_rows():
    pcx = text("pcx_vs_pillow.txt")
    ours, theirs = number(r"savepcx.*?([\d.]+) ms", pcx), number(r"Pillow.*?([\d.]+) ms", pcx)
    ratio = ours / theirs
    add("photo: savepcx, colour, without the sync (memory)", "%.3f ms" % ours, "", "Pillow %.3f ms" % theirs)
    add("photo: savepcx / Pillow", "%.2f" % ratio, "<= 0.4", met=ratio <= 0.4)
    add("photo: the sync before the rename (disk)", "%.3f ms" % number(r"sync.*?([\d.]+) ms", pcx))


section("pcx_vs_pillow", pcx_vs_pillow_rows)


def start_time_rows():
    start = number(r"median of \d+: ([\d.]+) ms", text("start_time.txt"))
    add("start: exec to the first frame (Xvfb, median)", "%.1f ms" % start, "<= 100 ms", met=start <= 100)


section("start_time", start_time_rows)


def share_and_wakes(s, what):
    m = re.search(re.escape(what) + r":?\s+([\d.]+) % of one core,\s+([\d.]+) wake-ups a second", s)
    return float(m.group(1)), float(m.group(2))


def idle_cost_rows():
    idle = text("idle_cost.txt")
    peer = share_and_wakes(idle, "plain window, waiting")
    shown_peer = "plain window %.3f %%, %.1f a second" % peer
    for label, what in [("paused", "paused, nothing typed"), ("File menu", "File menu open")]:
        share, wakes = share_and_wakes(idle, what)
        add("at rest, wake-ups a second: " + label, "%.1f" % wakes, "0", shown_peer, met=wakes < 0.05)
        add("at rest, share of a core: " + label, "%.3f %%" % share, "<= 0.01 %", shown_peer, met=share <= 0.01)
    share, wakes = share_and_wakes(idle, "playing at level 1")
    add("playing at level 1, wake-ups a second", "%.1f" % wakes, "<= 10", met=wakes <= 10)
    add("playing at level 1, share of a core", "%.3f %%" % share, "<= 0.15 %", met=share <= 0.15)


section("idle_cost", idle_cost_rows)


# With a key held, the X server repeats it to the window (25 a second), and
# each repeat wakes the program though the game repeats at its own rate: the
# goal is on what the game's own rules cost, the same hold without the
# server's repeats; the whole beside the plain window's stands below it.
own_held_goal = 18.2 + 21.8 + 2 * 23.4  # a clock tick, one of its own repeats, a sound buffer (thread and window)


# The plain window's work for a state of the game: the pixels it draws for
# each key and the sounds it plays, those the game played meanwhile.
def peer_work(keys, what):
    pixels = int(number(re.escape("pixels a key, " + what) + r": (\d+)", keys))
    m = re.search(re.escape("sounds, " + what) + r": (\d+), (\d+) ms", keys)
    sounds = ", %s sounds (%s ms)" % (m.group(1), m.group(2)) if m else ""
    return "plain window, %s px a key%s" % (format(pixels, ","), sounds)


def held_key_rows(keys):
    what = "a key held, level 50"
    share, wakes = share_and_wakes(keys, what)
    peer_share, peer_wakes = share_and_wakes(keys, "peer: " + what)
    repeats = number(r"the X server's repeats a second, a key held: ([\d.]+)", keys)
    own_share, own_wakes = share_and_wakes(keys, what + ", unrepeated")
    peer = "%s: %.1f a second, %.2f %%" % (peer_work(keys, what), peer_wakes, peer_share)
    add("under keys: one held, level 50, without the X server's repeats, wake-ups a second", "%.1f" % own_wakes,
        "<= %.0f" % own_held_goal, "", met=own_wakes <= own_held_goal)
    add("under keys: one held, level 50, wake-ups a second", "%.1f (%.2f x; %.1f for each of %.0f repeats)" % (
        wakes, wakes / peer_wakes, (wakes - own_wakes) / repeats, repeats), "", "%s; %.1f for each" % (
        peer, peer_wakes / repeats))
    add("under keys: one held, level 50, share of a core", "%.2f %% (%.2f x)" % (share, share / peer_share),
        "<= 3 x peer", peer, met=share <= 3 * peer_share)


def input_cost_rows():
    keys = text("input_cost.txt")

    def state(label, what):
        share, wakes = share_and_wakes(keys, what)
        peer_share, peer_wakes = share_and_wakes(keys, "peer: " + what)
        peer = "%s: %.1f a second, %.2f %%" % (peer_work(keys, what), peer_wakes, peer_share)
        add(label + ", wake-ups a second", "%.1f (%.2f x)" % (wakes, wakes / peer_wakes), "<= 1.2 x peer", peer,
            met=wakes <= 1.2 * peer_wakes)
        add(label + ", share of a core", "%.2f %% (%.2f x)" % (share, share / peer_share), "<= 3 x peer", peer,
            met=share <= 3 * peer_share)

    for level in (1, 10, 50, 100):
        state("under keys: 10 a second, level %d" % level, "10 keys a second, level %d" % level)
    held_key_rows(keys)
    state("under keys: the editor, 10 a second typed", "the editor, 10 keys a second typed")
    share, wakes = share_and_wakes(keys, "the blanker")
    frames = number(r"the blanker: ([\d.]+) frames a second", keys)
    # The frames are counted at the X server and the wake-ups in the program,
    # over two spans of the same length that start a moment apart: a frame
    # whose wake-up falls in one span and its picture in the other is one
    # wake-up over, not a second wake a frame.
    span = number(r"the blanker: [\d.]+ frames a second over (\d+) s", keys)
    add("the blanker, wake-ups a frame", "%.2f (%.1f a second, %.1f frames)" % (wakes / frames, wakes, frames),
        "<= 1", met=round(wakes * span) <= round(frames * span) + 1)
    add("the blanker, share of a core", "%.2f %%" % share, "<= 0.5 %", met=share <= 0.5)

    def latency(what):
        m = re.search(re.escape(what) + r".*?median ([\d.]+) ms, 90th percentile ([\d.]+) ms", keys)
        return float(m.group(1)), "%s / %s ms" % (m.group(1), m.group(2))

    peer_median, peer_shown = latency("peer: key to frame")
    peer_latency = "plain window " + peer_shown
    for label, what in [("key to frame, paused, F9", "key to frame, paused, F9"),
                        ("key to its move's frame, playing, level 1", "key to frame, playing at level 1")]:
        median, shown = latency(what)
        add(label + " (median / 90th)", shown, "median <= 1.2 x peer", peer_latency, met=median <= 1.2 * peer_median)
    # Its median is the wait for the clock's next tick that the game's rules make.
    add("key to its move's frame, playing, level 50 (median / 90th)", latency("key to frame, playing at level 50")[1],
        "", peer_latency)

    start_game = number(r"game: start to the first picture.*?: ([\d.]+) ms", keys)
    start_peer = number(r"peer: start to the first picture.*?: ([\d.]+) ms", keys)
    add("start: exec to the first picture at the X server", "%.1f ms (%.2f x)" % (start_game, start_game / start_peer),
        "<= 1.3 x peer", "plain window %.1f ms" % start_peer, met=start_game <= 1.3 * start_peer)
    for what, label in [("proportional memory", "memory: proportional share (PSS) at the first picture"),
                        ("memory", "memory: resident (RSS) at the first picture")]:
        game = number(r"game: " + what + r" at.*?: (\d+) kB", keys)
        peer = number(r"peer: " + what + r" at.*?: (\d+) kB", keys)
        pss = what != "memory"
        add(label, "%.1f MB (%.2f x)" % (game / 1024, game / peer), "<= 1.3 x peer" if pss else "",
            "plain window %.1f MB" % (peer / 1024), met=game <= 1.3 * peer if pss else None)


section("input_cost", input_cost_rows)


def clean_rows():
    left = os.path.exists(os.path.join(out, "nodara.err"))
    add("the benchmarks' folder after them: no start-up error file", "left one" if left else "none", "none",
        met=not left)


clean_rows()


headers = ("figure", "ours", "goal", "peer", "")
table = [headers] + [(f, o, g, p, "" if m is None else ("met" if m else "MISSED")) for f, o, g, p, m in rows]
widths = [max(len(row[i]) for row in table) for i in range(len(headers))]
for n, row in enumerate(table):
    print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
    if n == 0:
        print("  ".join("-" * w for w in widths))
missed = sum(1 for *_, m in rows if m is False)
print()
print("Key to frame keeps the waits the program's own rules make: a key that comes while the")
print("game waits for the next clock tick (starttime) waits for it, up to 55 ms; a key that comes")
print("during a sound waits for the sound to end, as sounds play to their end before the game")
print("goes on. While pieces fall, the frame that counts is the one that shows the key's move.")
print()
print("Wake-ups are the times one of a program's threads slept and was woken, read every 20 ms,")
print("so that a thread that ends meanwhile (the sound device's, which rests a second after the last")
print("sound) counts too. The plain window plays the sounds the game played under the same keys,")
print("each as long and as far from the first key (the game notes them for it), on a device opened as")
print("the game opens its own and closed as it is, a second after the last sound: its thread wakes as")
print("often in both, for each buffer (23 a second). While a sound plays the game's window also wakes")
print("for each of the device's takes, as the machine hands a sound on in pieces and waits for room")
print("(on the PC a sound takes its time), where the plain window puts each sound whole on its queue.")
print("While pieces fall the window also wakes at the clock's ticks that move them (18.2 a second);")
print("a change that comes within 1/60 s of the last frame is shown as the program goes to sleep,")
print("not at a wake-up of its own. The plain window wakes only for its keys, though about twice as")
print("often for each.")
print("With a key held the X server repeats the key 25 times a second, and each repeat wakes the")
print("window though the game ignores it (it repeats at its own rate, 21.8 a second), twice as a rule:")
print("for the key, and for the notice of the property SDL sets on the window for every key press")
print("(_NET_WM_USER_TIME), as it does in the plain window. SDL asks for the window's key presses and")
print("the server repeats them to every client alike; only X Input's raw key events come without")
print("repeats, and SDL reads no keys from those. So the goal is on what the game's own rules cost,")
print("the same hold without the server's repeats: at most a wake-up for each clock tick (18.2 a second),")
print("each of its own repeats (21.8) and each sound buffer (twice 23.4). A frame no longer waits")
print("for the X server's answer (a small change goes as plain image requests); the plain window keeps")
print("SDL's present, which waits for it.")
print()
skipped = [f for f, *_ in rows if f.endswith(": skipped")]
print("%d figures with a goal: %d met, %d missed" % (sum(1 for *_, m in rows if m is not None),
                                                     sum(1 for *_, m in rows if m), missed))
if skipped:
    print("%d steps skipped: %s" % (len(skipped), ", ".join(f[:-len(": skipped")] for f in skipped)))
EOF
echo "raw outputs: $out"
