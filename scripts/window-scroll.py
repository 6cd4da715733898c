#!/usr/bin/python3
"""Wheel to pixels in the real window: each scroll step from the XTest request to the last damage.

    scripts/window-scroll.py [--core N] [--driver-core N] [--steps N] [--runs N] PROGRAM [ARGS...]

Starts a private Xvfb (screen 1280x900, no reset between runs) and PROGRAM with ARGS on it, both on one
core, every service setting as scripts/first-frame.py sets it (nothing answers), in fresh data folders. PROGRAM is meant to be
`ambro --bench-scroll --window [--watch --loaded] [--thumbnails] [--cards N [--subscriptions]]`, which opens
the benchmarked page (Home, or the Subscriptions feed, of N cards) in a window of the screen's size. The driver, on a core of its own, puts the pointer over the page, waits
for the window to be quiet, then sends one wheel click at a time: the time of a step runs from the
request to the last damage the X server reports for the frame it caused (the program's handling and
paint and the server's work), the frame's damage being the burst that ends at the first 4 ms without
any; later frames (the scrollbar fading) are waited out, 150 ms without damage, before the next click. At either end of the page the
wheel turns back, as `--bench-scroll` does. Needs Debian's python3-xlib (hence /usr/bin/python3)."""
import argparse, importlib.util, os, select, signal, statistics, subprocess, sys, tempfile, time

from Xlib import X, display as xdisplay
from Xlib.ext import damage, xtest

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("first_frame", os.path.join(here, "first-frame.py"))
first_frame = importlib.util.module_from_spec(spec)
spec.loader.exec_module(first_frame)

QUIET_S = 0.15
FRAME_GAP_S = 0.004


def pending_damage(d, until, first_only=False):
    """Damage events until `until` (monotonic seconds), or the first one when `first_only`: the time of
    the last one taken, or None."""
    last = None
    while True:
        while d.pending_events():
            event = d.next_event()
            if event.type == d.extension_event.DamageNotify:
                last = time.monotonic()
                if first_only:
                    return last
        left = until - time.monotonic()
        if left <= 0:
            return last
        select.select([d.fileno()], [], [], left)


def step(d, button):
    """One wheel click: seconds from the request to the last damage of the frame it caused, or None
    when nothing changed. The frame's damage comes in one burst; what follows a gap of FRAME_GAP_S
    (the scrollbar's fading, a hover) belongs to later frames and is waited out before the next click."""
    start = time.monotonic()
    xtest.fake_input(d, X.ButtonPress, button)
    xtest.fake_input(d, X.ButtonRelease, button)
    d.flush()
    last = pending_damage(d, start + 1.0, first_only=True)
    if last is None:
        return None
    while True:
        got = pending_damage(d, time.monotonic() + FRAME_GAP_S)
        if got is None:
            break
        last = got
    while pending_damage(d, time.monotonic() + QUIET_S) is not None:
        pass
    return last - start


def one_run(program, env, core, steps):
    child = subprocess.Popen(["taskset", "-c", str(core)] + program, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    d = xdisplay.Display(env["DISPLAY"])
    root = d.screen().root
    d.damage_query_version()
    root.damage_create(damage.DamageReportRawRectangles)
    try:
        # The window is up and its first frames are shown once the screen, damaged, has been quiet for a second.
        deadline, seen = time.monotonic() + 60, False
        while True:
            if pending_damage(d, time.monotonic() + 1.0) is not None:
                seen = True
            elif seen:
                break
            if time.monotonic() > deadline or child.poll() is not None:
                sys.exit("the program showed no quiet window")
        xtest.fake_input(d, X.MotionNotify, x=640, y=450)
        d.flush()
        pending_damage(d, time.monotonic() + 2.0)
        times, button = [], 5
        while len(times) < steps:
            took = step(d, button)
            if took is None:
                button = 4 if button == 5 else 5
                if len(times) == 0 and button == 5:
                    sys.exit("the page does not scroll")
                continue
            times.append(took * 1000)
        return times
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait()
        d.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=6)
    parser.add_argument("--driver-core", type=int, default=7)
    parser.add_argument("--steps", type=int, default=180)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.program:
        parser.error("no program")
    os.sched_setaffinity(0, {args.driver_core})
    xvfb, name = first_frame.start_xvfb("1280x900")
    os.sched_setaffinity(xvfb.pid, {args.core})
    folder = tempfile.mkdtemp(prefix="window-scroll-")
    env = dict(os.environ, DISPLAY=name, XDG_DATA_HOME=f"{folder}/data", XDG_STATE_HOME=f"{folder}/state",
               XDG_CACHE_HOME=f"{folder}/cache", XDG_CONFIG_HOME=f"{folder}/config")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.update(first_frame.service_env())
    try:
        for run in range(args.runs):
            times = one_run(args.program, env, args.core, args.steps)
            over = sum(1 for t in times if t > 8.3)
            print(f"run {run + 1}: {len(times)} steps, median {statistics.median(times):.2f} ms, "
                  f"max {max(times):.2f} ms, {over} over 8.3 ms, load average {os.getloadavg()[0]:.1f}", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    main()
