#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Times savepcx next to Pillow writing the same 640 x 480 picture as a PCX file.

Usage: bench/pcx_vs_pillow.py PATH/TO/export_bench
(run by Debian's /usr/bin/python3, where python3-pil installs Pillow)

Both writers work in a memory-backed folder (/dev/shm where there is one), so
that neither pays for the disk: savepcx syncs its photo before the rename and
Pillow does not, and on a memory-backed folder the sync costs nothing. What
the sync costs on the disk is timed on its own and printed on its own line.

The benchmark program writes its game-like screen as raw colour numbers;
Pillow makes that picture, with the photo's palette, and writes it in its own
8-bit PCX mode to a file, as often as it takes to time it. (Pillow cannot read
the photo itself: it knows no 4-bit single-plane PCX.) Needs Pillow (Debian package
python3-pil); installs nothing itself.
"""
import json
import os
import subprocess
import sys
import tempfile
import timeit


# The palette that savepcx writes into every photo.
PHOTO_PALETTE = [
    0, 0, 0, 0, 0, 0, 168, 168, 0, 0, 168, 168, 160, 0, 0, 168, 0, 168, 168, 168, 0, 168, 168, 168,
    84, 84, 84, 84, 84, 252, 84, 252, 84, 84, 252, 252, 252, 84, 84, 252, 84, 252, 252, 252, 84, 252, 252, 252]


def median_ms(bench, name, workdir):
    """The median real time of one benchmark, its scratch folder under workdir."""
    out = subprocess.run(
        [bench, "--benchmark_filter=^%s$" % name, "--benchmark_format=json",
         "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
        cwd=workdir, check=True, capture_output=True, text=True,
        env=dict(os.environ, TMPDIR=workdir)).stdout
    runs = json.loads(out)["benchmarks"]
    median = next(r for r in runs if r.get("aggregate_name") == "median")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[median["time_unit"]]
    return median["real_time"] * scale


def pillow_ms(image, target):
    runs = 20
    best = min(timeit.repeat(lambda: image.save(target, format="PCX"), number=runs, repeat=5))
    return best / runs * 1e3


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is missing: install the Debian package python3-pil", file=sys.stderr)
        sys.exit(77)
    bench = os.path.abspath(sys.argv[1])
    memory = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory() as diskdir:
        sync = median_ms(bench, "PhotoSync/real_time", diskdir)
    with tempfile.TemporaryDirectory(dir=memory) as workdir:
        frame = os.path.join(workdir, "frame.raw")
        subprocess.run([bench, "--write-frame=" + frame], cwd=workdir, check=True)
        with open(frame, "rb") as f:
            pixels = f.read()
        if len(pixels) != 640 * 480:
            sys.exit("unexpected frame size %d" % len(pixels))
        image = Image.frombytes("P", (640, 480), pixels)
        image.putpalette(PHOTO_PALETTE)
        ours = median_ms(bench, "SavePcx/1", workdir)
        theirs = pillow_ms(image, os.path.join(workdir, "pillow.pcx"))
    print("savepcx (4-bit colour photo): %8.3f ms" % ours)
    print("Pillow  (8-bit PCX):          %8.3f ms" % theirs)
    print("ratio savepcx / Pillow:       %8.2f" % (ours / theirs))
    print("sync of the photo (disk):     %8.3f ms" % sync)


if __name__ == "__main__":
    main()
