#!/usr/bin/env python3
"""Real-process benchmarks of the bots, on loopback.

matches: on every built-in mission, a dedicated host with six --bot clients
  (three a side, skill 3) plays its first match with a 150 s limit; the
  missions run side by side on their own ports. Reported per mission: how
  the match ended (wipe-out by kills, by a fall, or the time), its length,
  the bots auto-kicked, and each bot's longest stand within 1 unit of one
  spot without an enemy in sight for 5 s (the bots report it at their end).
versus: three skill-3 --bot clients against three --simple-bot clients,
  sides set with --team, ten matches on one host (missions 0..9).
Both also give the cost: a bot's tick on the CPU (mean, as the bot process
reports it with --tick-report) against the whole match tick of the same
process, and each client process's share of a core over the match (read
from /proc) against the --simple-bot clients of the same run, the floor.

usage: bench/bot/bot_matches.py BUILD_DIR [matches|versus|all] [--runs N]
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def run_dir(build, prefix):
    d = tempfile.mkdtemp(prefix=prefix)
    os.symlink(os.path.join(build, "run", "data"), os.path.join(d, "data"))
    shutil.copy(os.path.join(build, "run", "config.dat"), d)
    return d


class Process:
    """A game process whose standard output is read into timed lines."""

    def __init__(self, argv, cwd, stdin=False):
        self.err_path = os.path.join(cwd, "err-%d.txt" % id(self))
        self.err = open(self.err_path, "w")
        self.p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=self.err, text=True, bufsize=1)
        self.lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.p.stdout:
            with self.lock:
                self.lines.append((time.monotonic(), line.rstrip("\n")))

    def type(self, text):
        try:
            self.p.stdin.write(text + "\n")
            self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def wait_for(self, pattern, count=1, timeout=20.0, after=0):
        deadline = time.monotonic() + timeout
        rx = re.compile(pattern)
        while time.monotonic() < deadline:
            hits = [l for l in self.snapshot()[after:] if rx.search(l[1])]
            if len(hits) >= count:
                return hits[count - 1]
            time.sleep(0.05)
        return None

    def cpu_seconds(self):
        try:
            with open("/proc/%d/stat" % self.p.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / TICK
        except (OSError, IndexError, ValueError):
            return None

    def stop(self):
        if self.p.poll() is None:
            self.p.terminate()
        try:
            self.p.wait(10)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()
        self.err.close()

    def errors(self):
        with open(self.err_path) as f:
            return f.read()


def bot_reports(text):
    """(mean bot tick us, mean match tick us, longest stand s) from --tick-report lines."""
    work = re.search(r"bot work: (\d+) ticks, mean ([\d.]+) us on the CPU, match tick mean ([\d.]+) us", text)
    stand = re.search(r"bot stand: longest ([\d.]+) s", text)
    return (float(work.group(2)) if work else None, float(work.group(3)) if work else None,
            float(stand.group(1)) if stand else None)


def start_host(build, d, port, extra=()):
    return Process([os.path.join(build, "korvane"), "--dedicated", "--port", str(port), "--time-limit", "150"]
                   + list(extra), d, stdin=True)


def start_client(build, d, port, name, kind, team=None):
    argv = [os.path.join(build, "korvane"), "--headless", "--join", "127.0.0.1", "--port", str(port),
            "--name", name, "--tick-report"]
    argv += ["--bot", "--bot-skill", "3"] if kind == "bot" else ["--simple-bot"]
    if team:
        argv += ["--team", team]
    return Process(argv, d)


MATCH_END = r"wiped out - (RED|BLUE) team win|time is up!"


def outcome(lines, start_index):
    """How the match from start_index ended: (kind, winner, seconds, falls)."""
    start_time = lines[start_index][0]
    falls = 0
    last_death = None
    for t, l in lines[start_index + 1:]:
        if re.search(r" killed ", l):
            last_death = "kill"
        elif l.endswith(" died"):
            last_death = "fall"
            falls += 1
        m = re.search(MATCH_END, l)
        if m:
            if "time is up" in l:
                return "time", None, t - start_time, falls
            return ("wipe-out" if last_death == "kill" else "wipe-out by a fall"), m.group(1), t - start_time, falls
        if l.startswith("START - "):
            break
    return "unfinished", None, None, falls


def one_mission(build, mission, results):
    d = run_dir(build, "botbench%d_" % mission)
    port = free_port()
    host = start_host(build, d, port)
    clients = []
    try:
        if not host.wait_for(r"start server!", timeout=10):
            results[mission] = {"error": "host did not start"}
            return
        for k in range(6):
            clients.append(start_client(build, d, port, "b%d" % k, "bot"))
        if not host.wait_for(r" join$", count=6, timeout=20):
            results[mission] = {"error": "bots did not join"}
            return
        host.type("start %d" % mission)
        started = host.wait_for(r"^START - ", timeout=10)
        if not started:
            results[mission] = {"error": "no start"}
            return
        cpu0 = [c.cpu_seconds() for c in clients]
        t0 = time.monotonic()
        host.wait_for(MATCH_END, timeout=160)
        t1 = time.monotonic()
        cpu1 = [c.cpu_seconds() for c in clients]
        lines = host.snapshot()
        idx = next(i for i, l in enumerate(lines) if l[1].startswith("START - "))
        kind, winner, seconds, falls = outcome(lines, idx)
        kicks = sum(1 for _, l in lines if " auto kicked" in l or " auto banned" in l)
        host.type("quit")
        host.p.wait(15)
        for c in clients:
            c.p.wait(15)
        shares = [(b - a) / (t1 - t0) for a, b in zip(cpu0, cpu1) if a is not None and b is not None]
        reports = [bot_reports(c.errors()) for c in clients]
        results[mission] = {"kind": kind, "seconds": seconds, "falls": falls, "kicks": kicks,
                            "title": started[1][8:], "core_share": shares, "reports": reports}
    finally:
        for c in clients:
            c.stop()
        host.stop()
        shutil.rmtree(d, ignore_errors=True)


def matches_run(build, missions):
    results = {}
    threads = [threading.Thread(target=one_mission, args=(build, m, results)) for m in range(missions)]
    for t in threads:
        t.start()
        time.sleep(0.3)
    for t in threads:
        t.join()
    return results


def versus_run(build, bots_team, matches=10):
    d = run_dir(build, "botversus_")
    port = free_port()
    host = start_host(build, d, port)
    old_team = "blue" if bots_team == "red" else "red"
    clients = []
    wins = 0
    record = []
    try:
        host.wait_for(r"start server!", timeout=10)
        host.type("auto off")
        for k in range(3):
            clients.append(start_client(build, d, port, "new%d" % k, "bot", bots_team))
        olds = []
        for k in range(3):
            c = start_client(build, d, port, "old%d" % k, "simple", old_team)
            clients.append(c)
            olds.append(c)
        host.wait_for(r" join$", count=6, timeout=20)
        cpu0 = [c.cpu_seconds() for c in clients]
        t0 = time.monotonic()
        for m in range(matches):
            before = len(host.snapshot())
            for attempt in range(40):
                host.type("start %d" % m)
                if host.wait_for(r"^START - ", timeout=1.0, after=before):
                    break
            lines_before = host.snapshot()
            start_index = next(i for i in range(before, len(lines_before)) if lines_before[i][1].startswith("START - "))
            host.wait_for(MATCH_END, timeout=160, after=start_index)
            lines = host.snapshot()
            kind, winner, seconds, falls = outcome(lines, start_index)
            won = winner is not None and winner.lower() == bots_team
            wins += 1 if won else 0
            record.append((m, kind, winner, seconds))
        t1 = time.monotonic()
        cpu1 = [c.cpu_seconds() for c in clients]
        shares = [(b - a) / (t1 - t0) for a, b in zip(cpu0, cpu1)]
        host.type("quit")
        host.p.wait(15)
        # The bots end with their connection; the simple players are told to.
        for c in clients[:3]:
            c.p.wait(15)
        for c in olds:
            c.stop()
        reports = [bot_reports(c.errors()) for c in clients[:3]]
        return {"wins": wins, "record": record, "bot_share": shares[:3], "old_share": shares[3:], "reports": reports}
    finally:
        for c in clients:
            c.stop()
        host.stop()
        shutil.rmtree(d, ignore_errors=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    what = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else "all"
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
    missions = int(sys.argv[sys.argv.index("--missions") + 1]) if "--missions" in sys.argv else 13
    if what in ("matches", "all"):
        per_mission = {}
        for r in range(runs):
            res = matches_run(build, missions)
            for m, v in res.items():
                per_mission.setdefault(m, []).append(v)
                if "error" in v:
                    print("run %d mission %d: %s" % (r + 1, m, v["error"]))
                    continue
                print("run %d mission %2d %-40s %-18s %6.1f s falls %d kicked %d longest stand %.1f s" % (
                    r + 1, m, v["title"][:40], v["kind"], v["seconds"] or -1, v["falls"], v["kicks"],
                    max([x[2] or 0 for x in v["reports"]] or [0])), flush=True)
        print("\nmission  wipe-outs by kills  median length  kicked  longest stand  bot tick us  match tick us  core share")
        for m in sorted(per_mission):
            vs = [v for v in per_mission[m] if "error" not in v]
            kills = sum(1 for v in vs if v["kind"] == "wipe-out")
            print("%7d  %d of %d              %8.1f s   %5d  %10.1f s  %11.1f  %13.1f  %8.2f %%" % (
                m, kills, len(per_mission[m]), median([v["seconds"] for v in vs]),
                sum(v["kicks"] for v in vs), max([x[2] or 0 for v in vs for x in v["reports"]] or [0]),
                median([median([x[0] for x in v["reports"]]) for v in vs]),
                median([median([x[1] for x in v["reports"]]) for v in vs]),
                100 * median([median(v["core_share"]) for v in vs])))
    if what in ("versus", "all"):
        print()
        for r in range(runs):
            res = versus_run(build, "red" if r % 2 == 0 else "blue")
            bt = median([x[0] for x in res["reports"]])
            mt = median([x[1] for x in res["reports"]])
            print("versus run %d: new bots won %d of %d; %s" % (r + 1, res["wins"], len(res["record"]),
                                                                ", ".join("%d:%s %s %.0fs" % (m, k, w or "-", s or -1)
                                                                          for m, k, w, s in res["record"])))
            print("  bot process %.2f %% of a core, simple player process %.2f %% (floor), ratio %.2f; "
                  "bot tick %.1f us of a match tick %.1f us (ratio %.2f)" % (
                      100 * median(res["bot_share"]), 100 * median(res["old_share"]),
                      median(res["bot_share"]) / max(median(res["old_share"]), 1e-9), bt, mt, bt / mt if mt else 0),
                  flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
