#!/usr/bin/env python3
"""Many IDEs on one log, treated badly: each round starts INSTANCES idehost runs on one data folder,
each streaming records of its own (about 1,000 a second, every message unique), one of them stopping
itself the moment it holds the log's lock (TREL_TEST_STOP_WITH_LOCK) and resumed seconds later, others
stopped (SIGSTOP) and resumed at random moments, and some killed (SIGKILL) at random moments. Once the
survivors have ended, one more start and end takes in what the killed ones left in side files.

Then the log must hold every record of every instance that ended normally, and of each killed one
every record but those of the last BOUND seconds before its kill, each exactly once, nothing else,
and no side file may stay. Prints a line a round and the figures at the end; exits 1 at the first
round that loses or duplicates a record. Not part of ctest: a full run takes a few minutes.

    python3 bench/adversarial.py build/release/bin/idehost [--rounds 10] [--instances 8] [--bound 3]
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

STAMP = re.compile(rb"^(-?\d+\.\d{12})\|IOTAIDENotifier\.FileNotification = NotifyCode: ofnPackageInstalled, "
                   rb"FileName: (R\d+I\d+N\d+), Cancel: False\|\d+\r$")


def script(path, name, records, pause_every=10, pause_ms=10):
    with open(path, "w") as f:
        f.write("load\ncapture on\nretention 100\ntrace on\n")
        for i in range(1, records + 1):
            f.write(f"install {name}N{i}\n")
            if i % pause_every == 0:
                f.write(f"wait {pause_ms}\n")
        f.write("unload\n")


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0]
    except OSError:
        return ""


def days(t):
    return t / 86400 + 25569


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("idehost")
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--instances", type=int, default=8)
    ap.add_argument("--records", type=int, default=8000, help="records each instance streams")
    ap.add_argument("--bound", type=float, default=3.0, help="seconds a kill may cost")
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    home = tempfile.mkdtemp(prefix="trel-adversarial-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_RUNTIME_DIR=f"{home}/run", QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", TZ="UTC")
    os.makedirs(f"{home}/run", mode=0o700)
    folder = f"{home}/data/Ombrevale"
    log = f"{folder}/TrelIDENotifiers.log"
    totals = {"records": 0, "kept": 0, "killed": 0, "lost": 0, "stops": 0, "worst": 0.0}
    print(f"seed {seed}, {args.rounds} rounds of {args.instances} instances, {args.records} records each")
    failed = False
    try:
        for rnd in range(1, args.rounds + 1):
            procs = []
            holder_at = rng.choice(["append", "whole", "end"])
            for k in range(args.instances):
                path = f"{home}/r{rnd}i{k}.ide"
                script(path, f"R{rnd}I{k}", args.records)
                e = dict(env)
                if k == 0:
                    e["TREL_TEST_STOP_WITH_LOCK"] = holder_at
                out = open(f"{home}/r{rnd}i{k}.out", "wb")
                err = open(f"{home}/r{rnd}i{k}.err", "wb")
                p = subprocess.Popen([args.idehost, "--headless", "--quiet", "--script", path], env=e, stdout=out,
                                     stderr=err)
                procs.append({"p": p, "out": out, "err": err, "killed": None, "name": f"R{rnd}I{k}", "began": time.time(),
                              "stops": []})
                if k == 0:
                    # The holder first: it stops itself holding the lock (at its first save of that kind).
                    t0 = time.time()
                    while state(p.pid) not in ("T", "", "Z") and time.time() - t0 < 30:
                        time.sleep(0.01)
            start = time.time()
            stream = args.records / 1000.0  # about how long a stream lasts
            events = []
            events.append((rng.uniform(2, 8), "cont", 0))  # the holder goes on
            for k in rng.sample(range(1, args.instances), 2):
                events.append((rng.uniform(0.5, stream), "kill", k))
            for k in rng.sample(range(1, args.instances), 3):
                t = rng.uniform(0.5, stream)
                events.append((t, "stop", k))
                events.append((t + rng.uniform(0.5, 4), "cont", k))
            events.sort()
            for at, what, k in events:
                delay = start + at - time.time()
                if delay > 0:
                    time.sleep(delay)
                p = procs[k]["p"]
                if p.poll() is not None or procs[k]["killed"]:
                    continue
                stops = procs[k]["stops"]
                if what == "kill":
                    p.send_signal(signal.SIGKILL)
                    procs[k]["killed"] = time.time()
                    if stops and stops[-1][1] is None:
                        stops[-1][1] = procs[k]["killed"]
                    p.wait()
                elif what == "stop":
                    p.send_signal(signal.SIGSTOP)
                    stops.append([time.time(), None])
                    totals["stops"] += 1
                else:
                    p.send_signal(signal.SIGCONT)
                    if stops and stops[-1][1] is None:
                        stops[-1][1] = time.time()
            for pr in procs:
                if pr["p"].poll() is None:
                    pr["p"].send_signal(signal.SIGCONT)
                rc = pr["p"].wait(timeout=300)
                pr["out"].close()
                pr["err"].close()
                if not pr["killed"] and rc != 0:
                    print(f"FAIL: round {rnd}: {pr['name']} exited with {rc}")
                    failed = True
            # One more start and end takes in the side files the killed ones left.
            subprocess.run([args.idehost, "--headless", "--quiet", "--script", "/dev/stdin"], input=b"load\nunload\n",
                           env=env, check=True, stdout=subprocess.DEVNULL)
            # What the log holds of this round.
            seen = {}
            with open(log, "rb") as f:
                for line in f:
                    m = STAMP.match(line.rstrip(b"\n"))
                    if m and m.group(2).startswith(f"R{rnd}I".encode()):
                        name = m.group(2).decode()
                        if name in seen:
                            print(f"FAIL: round {rnd}: {name} twice in the log")
                            failed = True
                        seen[name] = float(m.group(1))
            sides = [n for n in os.listdir(folder) if ".trel-side-" in n]
            if sides:
                print(f"FAIL: round {rnd}: side files stay: {sides}")
                failed = True
            kept = lost = 0
            worst = 0.0
            for k, pr in enumerate(procs):
                with open(f"{home}/r{rnd}i{k}.out", "rb") as f:
                    sent = re.findall(rb"ofnPackageInstalled (R\d+I\d+N\d+)", f.read())
                sent = [s.decode() for s in sent]
                have = [s for s in sent if s in seen]
                phantom = [s for s in seen if s.startswith(pr["name"] + "N") and s not in set(sent)]
                if pr["killed"]:
                    missing = [s for s in sent if s not in seen]
                    # With nothing kept, all since its start is lost.
                    newest = max((seen[s] for s in have), default=days(pr["began"]))
                    # The time it ran between its newest record kept and its kill: stopped, it lost nothing.
                    since = (newest - 25569) * 86400
                    stopped = sum(max(0.0, min(b, pr["killed"]) - max(a, since)) for a, b in pr["stops"])
                    gap = pr["killed"] - since - stopped
                    worst = max(worst, gap)
                    # Everything before the last kept one is kept.
                    if have and any(s not in seen for s in sent[:sent.index(have[-1])]):
                        print(f"FAIL: round {rnd}: {pr['name']} lost records before its newest kept one")
                        failed = True
                    if gap > args.bound:
                        print(f"FAIL: round {rnd}: {pr['name']} lost {gap:.2f} s of records to its kill "
                              f"({len(have)} of {len(sent)} kept; killed {pr['killed'] - pr['began']:.2f} s after its "
                              f"start; stopped {pr['stops']}; its messages in {home}/r{rnd}i{k}.err)")
                        failed = True
                    lost += len(missing)
                    totals["killed"] += 1
                elif len(have) != len(sent):
                    print(f"FAIL: round {rnd}: {pr['name']} lost {len(sent) - len(have)} of {len(sent)} records")
                    failed = True
                if phantom and not pr["killed"]:
                    print(f"FAIL: round {rnd}: {pr['name']} has {len(phantom)} records it never sent")
                    failed = True
                kept += len(have)
                totals["records"] += len(sent)
            totals["kept"] += kept
            totals["lost"] += lost
            totals["worst"] = max(totals["worst"], worst)
            print(f"round {rnd}: holder stopped at its {holder_at} save; {kept} records kept, {lost} lost to "
                  f"2 kills (at most {worst:.2f} s before a kill), none twice; log {os.path.getsize(log) >> 20} MiB",
                  flush=True)
            if failed:
                break
    finally:
        if failed:
            print(f"the folder is kept: {home}")
        else:
            shutil.rmtree(home, ignore_errors=True)
    print(f"{totals['records']} records sent, {totals['kept']} kept, {totals['lost']} lost to {totals['killed']} "
          f"kills (at most {totals['worst']:.2f} s before a kill), {totals['stops']} random stops; "
          f"{'FAILED' if failed else 'nothing lost otherwise, nothing twice'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
