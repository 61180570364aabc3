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

fair: every mission played by bots of equal skill (3) on two lanes, --matches
  matches each (default 40): RED's share of the decided matches on each and
  over all, how many matches had pick-ups and grenade throws, deaths with no
  killer that were not falls (a death nobody caused), falls; and how the
  bots weighed their chances of a throw (the "bot grenades:" line each bot
  writes at its end: none in hand, refused and why, chosen, thrown), summed
  over the lanes of each mission, beside the grenades picked up. --only
  M,M,... plays just those missions (numbers in the menu's order).
ladder: skill s against s + 1 for s = 1..4, --matches matches a pair
  (default 40) over all missions, the stronger side RED in half and BLUE in
  the other half: the stronger side's share of the decided matches, per pair
  and pooled.
lanes: fair and ladder side by side in one run (the lanes of a run all
  play at once). Each also reports the bots' longest stand within one unit of
  a spot while pressing movement keys and how often a team-mate stood within
  0.7 of a bot. With --runs N (default 3) every figure is given per run and as
  the median of the runs.

usage: bench/bot/bot_matches.py BUILD_DIR [matches|versus|all|fair|ladder|lanes]
       [--runs N] [--matches N] [--missions N] [--only M,M,...] [--time-limit S]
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


# ---- Matches played lane by lane: the fairness of the missions and the skill ladder ----
#
# A lane is a dedicated host with six --bot clients, three a side, each side
# of one skill and held to its team with --team; it plays one match after
# another, going down a list of missions. The lanes of a run play side by
# side. Per match the host's log gives the winner and the deaths, the bots'
# own lines ("bot acts: ...", with --tick-report) their pick-ups, throws and
# how each died; at the end each bot reports its longest stand within one
# unit of a spot while pressing movement keys and how often a team-mate stood
# within 0.7 of it.

ACT = re.compile(r"bot acts: (picked up|threw a grenade|died, (by itself|own grenade|killed), fall ([\d.]+) at (\S+) (\S+) (\S+))")
GRENADES = re.compile(r"bot grenades: (.*)$", re.M)
GRENADE_ROW = 13
CROWD = re.compile(r"bot crowding: ([\d.]+) % of (\d+) ticks")
STAND_SPOT = re.compile(r"bot stand: .* (on mission \d+ at .*)$", re.M)
# A death with nobody as killer that came down less than this is one nobody
# caused: the missions' real falls are from roofs, ledges and stairs' edges.
FALL_HEIGHT = 2.0


def start_lane_client(build, d, port, name, skill, team):
    argv = [os.path.join(build, "korvane"), "--headless", "--join", "127.0.0.1", "--port", str(port),
            "--name", name, "--tick-report", "--bot", "--bot-skill", str(skill), "--team", team]
    return Process(argv, d)


def lane(build, missions, red_skill, blue_skill, matches, time_limit, out):
    """Plays matches on one host; appends one record per match to out."""
    d = run_dir(build, "botlane_")
    port = free_port()
    host = Process([os.path.join(build, "korvane"), "--dedicated", "--port", str(port), "--time-limit",
                    str(time_limit)], d, stdin=True)
    clients = []
    try:
        if not host.wait_for(r"start server!", timeout=20):
            out.append({"error": "host did not start"})
            return
        host.type("auto off")
        names = []
        for k in range(3):
            for name, skill, team in (("bot-r%d" % k, red_skill, "red"), ("bot-b%d" % k, blue_skill, "blue")):
                clients.append(start_lane_client(build, d, port, name, skill, team))
                names.append(name)
        if not host.wait_for(r" join$", count=6, timeout=40):
            out.append({"error": "bots did not join"})
            return
        for m in range(matches):
            mission = missions[m % len(missions)]
            before = len(host.snapshot())
            started = None
            for attempt in range(60):
                host.type("start %d" % mission)
                started = host.wait_for(r"^START - ", timeout=1.0, after=before)
                if started:
                    break
            if not started:
                out.append({"error": "no start"})
                return
            lines = host.snapshot()
            index = next(i for i in range(before, len(lines)) if lines[i][1].startswith("START - "))
            ended = host.wait_for(MATCH_END, timeout=time_limit + 30, after=index)
            lines = host.snapshot()
            kind, winner, seconds, falls = outcome(lines, index)
            t0 = lines[index][0]
            t1 = ended[0] if ended else time.monotonic()
            record = {"mission": mission, "red": red_skill, "blue": blue_skill, "kind": kind, "winner": winner,
                      "seconds": seconds, "pickups": 0, "grenade_pickups": 0, "throws": 0, "nobody": [], "falls": 0, "own_grenade": 0, "kills": 0}
            record["kills"] = sum(1 for t, l in lines[index + 1:] if t <= t1 + 0.01 and " killed " in l)
            for c in clients:
                for t, l in c.snapshot():
                    if t < t0 or t > t1 + 0.5:
                        continue
                    a = ACT.search(l)
                    if a and a.group(1) == "picked up":
                        record["pickups"] += 1
                        if l.endswith(" %d" % GRENADE_ROW):
                            record["grenade_pickups"] += 1
                    elif a and a.group(1) == "threw a grenade":
                        record["throws"] += 1
            # The host's "NAME died": a death with no killer. The bot's own
            # line says how far it had just come down and whether its own
            # grenade was about.
            for t, l in lines[index + 1:]:
                if t > t1 + 0.01 or not l.endswith(" died"):
                    continue
                name = l[:-len(" died")]
                said = None
                for c, cname in zip(clients, names):
                    if cname != name:
                        continue
                    for ct, cl in c.snapshot():
                        a = ACT.search(cl)
                        if a and a.group(2) and t0 <= ct <= t1 + 1.0:
                            said = a
                if said and said.group(2) == "own grenade":
                    record["own_grenade"] += 1
                elif said and float(said.group(3)) >= FALL_HEIGHT:
                    record["falls"] += 1
                else:
                    record["nobody"].append((float(said.group(3)) if said else -1.0,) +
                                            (said.groups()[3:6] if said else ("?", "?", "?")))
            out.append(record)
        host.type("quit")
        host.p.wait(15)
        for c in clients:
            c.p.wait(15)
        for c in clients:
            work, match_tick, stand = bot_reports(c.errors())
            crowd = CROWD.search(c.errors())
            spot = STAND_SPOT.search(c.errors())
            verdicts = {}
            said = GRENADES.search(c.errors())
            for part in (said.group(1).split(",") if said else []):
                name, _, count = part.strip().rpartition(" ")
                verdicts[name] = int(count)
            out.append({"report": True, "lane_missions": list(missions), "same_skill": red_skill == blue_skill,
                        "grenades": verdicts, "stand": stand, "crowded": float(crowd.group(1)) if crowd else None,
                        "spot": spot.group(1) if spot else "?"})
    finally:
        for c in clients:
            c.stop()
        host.stop()
        shutil.rmtree(d, ignore_errors=True)


def play_lanes(build, plans, time_limit):
    """Runs every lane of plans side by side; the records of all of them."""
    results = [[] for _ in plans]
    threads = []
    for plan, out in zip(plans, results):
        t = threading.Thread(target=lane, args=(build,) + plan + (time_limit, out))
        threads.append(t)
        t.start()
        time.sleep(0.5)
    for t in threads:
        t.join()
    return [r for out in results for r in out]


def fair_plans(missions, matches):
    # Each mission on two lanes of equal skill.
    per_lane = (matches + 1) // 2
    return [([m], 3, 3, per_lane) for m in missions for _ in range(2)]


def ladder_plans(missions, matches):
    # Each pair on two lanes, the stronger side RED on one and BLUE on the
    # other, going through the missions from different starts.
    per_lane = (matches + 1) // 2
    plans = []
    for low in range(1, 5):
        order = [(low * 3 + k) % missions for k in range(missions)]
        plans.append((order, low + 1, low, per_lane))
        plans.append((order[::-1], low, low + 1, per_lane))
    return plans


def summarise_fair(records, missions):
    # Only the matches of equal skill (the ladder's lanes play the missions too).
    matches = [r for r in records if "mission" in r and r["red"] == r["blue"]]
    figures = {}
    print("mission  matches  RED  BLUE  time  RED share  with pick-ups  with throws  deaths by nobody  falls  "
          "own grenade")
    red_all = decided_all = 0
    for m in missions:
        rs = [r for r in matches if r["mission"] == m]
        red = sum(1 for r in rs if r["winner"] == "RED")
        blue = sum(1 for r in rs if r["winner"] == "BLUE")
        share = red / (red + blue) if red + blue else float("nan")
        picks = sum(1 for r in rs if r["pickups"] > 0)
        throws = sum(1 for r in rs if r["throws"] > 0)
        nobody = sum(len(r["nobody"]) for r in rs)
        falls = sum(r["falls"] for r in rs)
        own = sum(r["own_grenade"] for r in rs)
        red_all += red
        decided_all += red + blue
        figures[m] = {"share": share, "picks": picks / len(rs) if rs else 0, "throws": throws / len(rs) if rs else 0,
                      "nobody": nobody, "grenade_pickups": sum(r["grenade_pickups"] for r in rs)}
        print("%7d  %7d  %3d  %4d  %4d  %8.1f %%  %9d of %2d  %7d of %2d  %16d  %5d  %11d" % (
            m, len(rs), red, blue, len(rs) - red - blue, 100 * share, picks, len(rs), throws, len(rs), nobody, falls,
            own))
        for r in rs:
            for n in r["nobody"]:
                print("         a death by nobody on mission %d: came down %.1f at %s %s %s" % ((m,) + n))
    # How the chances of a throw went, from the reports of the bots of the
    # lanes that played one mission at equal skill.
    print("mission  grenades picked up  chances weighed: " + ", ".join(VERDICTS))
    for m in missions:
        sums = {v: 0 for v in VERDICTS}
        for r in records:
            if r.get("report") and r["same_skill"] and r["lane_missions"] == [m]:
                for v in VERDICTS:
                    sums[v] += r["grenades"].get(v, 0)
        figures[m]["verdicts"] = sums
        print("%7d  %18d  %s" % (m, figures[m]["grenade_pickups"], ", ".join("%d" % sums[v] for v in VERDICTS)))
    figures["pooled"] = red_all / decided_all if decided_all else float("nan")
    print("all missions: RED won %d of %d decided matches, %.1f %%" % (red_all, decided_all, 100 * figures["pooled"]))
    return figures


VERDICTS = ("none held", "too close", "too far", "mate near", "not worth", "no flight", "unsafe", "chosen",
            "called off", "thrown")


def summarise_ladder(records):
    matches = [r for r in records if "mission" in r]
    figures = {}
    print("pair   matches  stronger won  share")
    won_all = decided_all = 0
    for low in range(1, 5):
        rs = [r for r in matches if {r["red"], r["blue"]} == {low, low + 1}]
        won = decided = 0
        for r in rs:
            if r["winner"] is None:
                continue
            decided += 1
            strong = "RED" if r["red"] > r["blue"] else "BLUE"
            won += r["winner"] == strong
        share = won / decided if decided else float("nan")
        won_all += won
        decided_all += decided
        figures[low] = share
        print("%d v %d  %7d  %12d  %5.1f %%" % (low, low + 1, len(rs), won, 100 * share))
    figures["pooled"] = won_all / decided_all if decided_all else float("nan")
    print("pooled: the stronger side won %d of %d decided matches, %.1f %%" % (won_all, decided_all,
                                                                             100 * figures["pooled"]))
    return figures


def summarise_bots(records):
    reports = [r for r in records if r.get("report")]
    stand = max([r["stand"] or 0 for r in reports] or [0])
    for r in reports:
        if (r["stand"] or 0) > 10.0:
            print("  a stand of %.1f s at %s" % (r["stand"], r["spot"]))
    crowded = median([r["crowded"] for r in reports])
    print("bots: longest stand within 1 unit while pressing movement keys %.1f s; "
          "ticks with a team-mate within 0.7: median %.2f %%" % (stand, crowded))
    return {"stand": stand, "crowded": crowded}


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
    chosen = list(range(missions))
    if "--only" in sys.argv:
        chosen = [int(x) for x in sys.argv[sys.argv.index("--only") + 1].split(",")]
        if any(m < 0 or m >= 13 for m in chosen):
            print("--only: mission numbers are 0..12")
            return 2
    if what in ("fair", "ladder", "lanes"):
        count = int(sys.argv[sys.argv.index("--matches") + 1]) if "--matches" in sys.argv else 40
        limit = int(sys.argv[sys.argv.index("--time-limit") + 1]) if "--time-limit" in sys.argv else 90
        per_run = []
        for r in range(runs):
            plans = []
            if what in ("fair", "lanes"):
                plans += fair_plans(chosen, count)
            if what in ("ladder", "lanes"):
                plans += ladder_plans(missions, count)
            started = time.monotonic()
            records = play_lanes(build, plans, limit)
            print("\nrun %d: %d matches in %.0f s" % (r + 1, sum(1 for x in records if "mission" in x),
                                                   time.monotonic() - started))
            for e in [x for x in records if "error" in x]:
                print("  lane error: %s" % e["error"])
            figures = {}
            if what in ("fair", "lanes"):
                figures["fair"] = summarise_fair(records, chosen)
            if what in ("ladder", "lanes"):
                figures["ladder"] = summarise_ladder(records)
            figures["bots"] = summarise_bots(records)
            per_run.append(figures)
            sys.stdout.flush()
        print("\nmedians of %d runs" % runs)
        if what in ("fair", "lanes"):
            print("RED share over all missions: %.1f %%" % (100 * median([f["fair"]["pooled"] for f in per_run])))
            for m in chosen:
                print("mission %2d: RED share %5.1f %%, matches with pick-ups %5.1f %%, with throws %5.1f %%, "
                      "deaths by nobody %d" % (
                          m, 100 * median([f["fair"][m]["share"] for f in per_run]),
                          100 * median([f["fair"][m]["picks"] for f in per_run]),
                          100 * median([f["fair"][m]["throws"] for f in per_run]),
                          median([f["fair"][m]["nobody"] for f in per_run])))
        if what in ("ladder", "lanes"):
            for low in range(1, 5):
                print("%d v %d: the stronger side won %.1f %%" % (low, low + 1,
                                                                  100 * median([f["ladder"][low] for f in per_run])))
            print("pooled: %.1f %%" % (100 * median([f["ladder"]["pooled"] for f in per_run])))
        print("longest stand %.1f s, team-mates within 0.7 %.2f %% of the ticks" % (
            median([f["bots"]["stand"] for f in per_run]), median([f["bots"]["crowded"] for f in per_run])))
        return 0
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
