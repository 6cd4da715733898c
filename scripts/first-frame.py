#!/usr/bin/env python3
"""Exec to the first presented frame of the window, and resident memory with Home drawn.

    scripts/first-frame.py [--runs N] [--core N] [--size WxH] [--settle S] [--no-bus] [--beside FLOOR] PROGRAM [ARGS...]

Starts a private Xvfb with a screen of the given size (the window keeps its own default size) and a
private session bus that starts no services, as a desktop session has both, points every service origin and
the built-in instances at a closed loopback port and yt-dlp at a program that fails at once, and
starts PROGRAM N times in fresh data folders shared by the runs (the first run is the cold one; the
folders are those of a user who has started the program before). Each child is pinned to one core,
notes the monotonic clock and execs the program; the program writes the monotonic time of its
first present with SPDLOG_LEVEL=kesto_ui::launch=debug. Resident memory is read S seconds after
the first frame (the offline Home drawn, its fetches failed).

A desktop's X server stays up while programs come and go, so Xvfb runs with -noreset: otherwise the
last client leaving makes it reset (compiling its keymap again through xkbcomp, about 150 ms of server
work) just as the next run connects. Without a session bus, libdbus would try to start one through
dbus-launch at the input method's set-up, a fork no desktop user pays; `--no-bus` measures that case.

The machine's speed drifts by tens of milliseconds over a minute, so a floor measured in a batch of
its own says little about the program's batch: `--beside FLOOR` starts FLOOR and PROGRAM in turns,
run by run, in the same X server, and prints the ratio of their medians."""
import argparse, os, re, signal, socket, statistics, subprocess, sys, tempfile, time

ORIGINS = ["WEB_ORIGIN", "MUSIC_ORIGIN", "MOBILE_ORIGIN", "INNERTUBE_ORIGIN", "IMAGE_ORIGIN",
           "SHORT_LINK_ORIGIN", "SPONSORBLOCK_ORIGIN", "DEARROW_THUMB_ORIGIN", "DISLIKE_ORIGIN", "INVIDIOUS"]


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def service_env():
    """Every service setting pointed where nothing answers: each origin and the built-in instances at one
    closed loopback port, yt-dlp a program that fails at once. A benchmark must not reach a service."""
    origin = f"http://127.0.0.1:{closed_port()}"
    env = {f"KESTO_AMBRO_{name}": origin for name in ORIGINS}
    env.update(KESTO_AMBRO_INVIDIOUS_BUILTIN=origin, KESTO_AMBRO_YTDLP="/bin/false")
    return env


def start_xvfb(size):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def as_user(user):
    """A function that makes the calling process `user` (uid, gid), or None to stay who we are."""
    if user is None:
        return None

    def become():
        os.setgroups([])
        os.setgid(user[1])
        os.setuid(user[0])
    return become


def start_session_bus(folder, user):
    """A private session bus that finds no services to start (no keyring daemon or prompter comes up
    on the runs' core): its daemon and its address. The bus admits only its own user."""
    env = dict(os.environ, XDG_DATA_HOME=folder, XDG_DATA_DIRS=folder)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=as_user(user))
    address = bus.stdout.readline().decode().strip()
    if not address:
        bus.kill()
        sys.exit("dbus-daemon did not start")
    return bus, address


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def one_run(program, env, core, settle, user):
    read, write = os.pipe()
    started = os.fork()
    if started == 0:
        os.close(read)
        os.dup2(write, 2)
        os.sched_setaffinity(0, {core})
        if user is not None:
            as_user(user)()
        os.write(2, f"exec_monotonic_ms={time.monotonic_ns() / 1e6:.3f}\n".encode())
        os.execve(program[0], program, env)
    os.close(write)
    text = b""
    shown = None
    deadline = time.monotonic() + 30
    with os.fdopen(read, "rb", buffering=0) as err:
        while time.monotonic() < deadline:
            chunk = err.read(4096)
            if not chunk:
                break
            text += chunk
            shown = re.search(rb"first frame shown.*monotonic_ms=([0-9.]+)", text)
            if shown:
                break
        exec_at = float(re.search(rb"exec_monotonic_ms=([0-9.]+)", text).group(1))
        if not shown:
            os.kill(started, signal.SIGKILL)
            os.waitpid(started, 0)
            sys.exit("no first frame:\n" + text.decode(errors="replace"))
        first = float(shown.group(1)) - exec_at
        time.sleep(settle)
        rss = resident_mib(started)
        os.kill(started, signal.SIGTERM)
        os.waitpid(started, 0)
    return first, rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--core", type=int, default=6)
    parser.add_argument("--size", default="1280x900")
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--no-bus", action="store_true", help="no session bus, as on a bare X server")
    parser.add_argument("--beside", help="a floor program started in turns with PROGRAM, run by run")
    parser.add_argument("--as-root", action="store_true",
                        help="when started as root, run the program as root too rather than as nobody")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.program:
        parser.error("no program")
    # A desktop user is not root, and libraries treat root apart (Xlib, for one, keeps no parsed
    # compose table for it): started as root, the program runs as nobody.
    user = (65534, 65534) if os.geteuid() == 0 and not args.as_root else None
    xvfb, display = start_xvfb(args.size)
    bus = None
    try:
        with tempfile.TemporaryDirectory() as home:
            if user is not None:
                os.chown(home, *user)
            bus, address = (None, None) if args.no_bus else start_session_bus(f"{home}/bus", user)
            env = dict(os.environ)
            env.update(service_env())
            env.update(DISPLAY=display, HOME=home, SPDLOG_LEVEL="kesto_ui::launch=debug", XDG_DATA_HOME=f"{home}/data",
                       XDG_STATE_HOME=f"{home}/state", XDG_CACHE_HOME=f"{home}/cache")
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            if address:
                env["DBUS_SESSION_BUS_ADDRESS"] = address
            program = [os.path.abspath(args.program[0])] + args.program[1:]
            floor = [os.path.abspath(args.beside)] if args.beside else None
            runs, floor_runs = [], []
            for _ in range(args.runs):
                if floor:
                    floor_runs.append(one_run(floor, env, args.core, args.settle, user))
                runs.append(one_run(program, env, args.core, args.settle, user))
    finally:
        for server in (xvfb, bus):
            if server:
                server.terminate()
                server.wait()
    for i, (first, rss) in enumerate(runs):
        beside = f" (floor {floor_runs[i][0]:.1f} ms)" if floor_runs else ""
        print(f"run {i + 1}: first frame {first:.1f} ms{beside}, resident {rss:.1f} MiB{' (cold)' if i == 0 else ''}")
    warm = runs[1:] or runs
    firsts = [f for f, _ in warm]
    print(f"warm runs: first frame median {statistics.median(firsts):.1f} ms, min {min(firsts):.1f}, max {max(firsts):.1f}; "
          f"resident median {statistics.median(r for _, r in warm):.1f} MiB; load average {os.getloadavg()[0]:.1f}"
          f"{'; as nobody' if user else ''}")
    if floor_runs:
        floors = [f for f, _ in floor_runs[1:] or floor_runs]
        print(f"floor in turns: median {statistics.median(floors):.1f} ms, min {min(floors):.1f}, max {max(floors):.1f}; "
              f"program over floor {statistics.median(firsts) / statistics.median(floors):.2f} x")


if __name__ == "__main__":
    main()
