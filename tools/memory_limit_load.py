#!/usr/bin/env python3
"""The page host under a memory limit with load: starts the release host under `ulimit -v` at
each limit, sends requests across the demo pages from several threads, and checks that every
answer is 200, or 500 / 503 for what failed for lack of memory, and that the host is still
running and serving afterwards.

    python3 tools/memory_limit_load.py --program build/release/host/hxhost
    python3 tools/memory_limit_load.py --program build/release/host/hxhost \\
        --limits 31000 31500 32000 60000 0 --duration 10 --clients 64 -- --threads 1

Limits are in KiB of address space, as `ulimit -v` takes them. A release build only: the
sanitizers reserve far more address space than any such limit. Loopback only; Python 3 standard
library only. Exits non-zero when a run broke the rule (another status, or the host died).

The host runs with MALLOC_ARENA_MAX=1 unless --arena-max says otherwise (0: glibc's default).
glibc reserves 64 MiB of address space for each further malloc arena; under a limit that
reservation fails, and then every allocation of that thread becomes an mmap of its own (about
twenty times slower, and a page of address space per small block).
"""

import argparse
import http.client
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

TARGETS = [
    "/",
    "/treeview?style={style}&lines=1&sNode=c-users&Exp=Y&Node=computer",
    "/treeview?style={style}&sNode=d-archive&Exp=Y",
    "/listview?view={view}&folder=c&grid=1&headers=1",
    "/listview?view={view}&folder=c-users-anna-pictures&picture=1",
    "/monthview?MV={month}/{day}/2024&wide=1",
    "/day?MV={month}/{day}/2024",
    "/style.css",
]


def start_host(program, limit, options, environment):
    """The host under the limit on a free port: (process, port), or (None, its message). Its
    error log goes to a file: a pipe nobody reads would fill and stop the host at its next
    message."""
    command = f'ulimit -v {limit} && exec "$0" "$@"' if limit else 'exec "$0" "$@"'
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(["sh", "-c", command, program, "--port", "0"] + options,
                               stdout=subprocess.PIPE, stderr=errors, text=True,
                               env=environment)
    line = process.stdout.readline()
    match = re.search(r"serving http://[^:]+:(\d+)/", line)
    if match:
        return process, int(match.group(1))
    process.kill()
    process.wait()
    errors.seek(0)
    lines = [text for text in errors.read().splitlines() if text.strip()]
    return None, (lines[-1] if lines else line.strip() or "no message")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def request(port, target):
    """The status of one request on its own connection; 0 when no answer came."""
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        connection.request("GET", target, headers={"Connection": "close"})
        response = connection.getresponse()
        response.read()
        connection.close()
        return response.status
    except (OSError, http.client.HTTPException):
        return 0


def load(port, clients, duration):
    """Status counts of every request sent by `clients` threads for `duration` seconds."""
    counts = {}
    lock = threading.Lock()
    stop = time.monotonic() + duration

    def client(seed):
        rng = random.Random(seed)
        while time.monotonic() < stop:
            target = rng.choice(TARGETS).format(style=rng.randrange(8), view=rng.randrange(4),
                                                month=rng.randrange(1, 13),
                                                day=rng.randrange(1, 29))
            status = request(port, target)
            with lock:
                counts[status] = counts.get(status, 0) + 1

    threads = [threading.Thread(target=client, args=(seed,)) for seed in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the release hxhost")
    parser.add_argument("--limits", type=int, nargs="+",
                        default=[40000, 56000, 60000, 80000, 120000, 0],
                        help="address space limits in KiB; 0 for none")
    parser.add_argument("--duration", type=float, default=10, help="seconds of load per limit")
    parser.add_argument("--clients", type=int, default=16, help="threads sending requests")
    parser.add_argument("--arena-max", type=int, default=1,
                        help="MALLOC_ARENA_MAX for the host; 0 leaves glibc's default")
    parser.add_argument("host_options", nargs="*",
                        help="options for the host, after --, e.g. -- --threads 1")
    arguments = parser.parse_args()

    environment = dict(os.environ)
    environment.pop("MALLOC_ARENA_MAX", None)
    if arguments.arena_max:
        environment["MALLOC_ARENA_MAX"] = str(arguments.arena_max)

    broken = False
    print(f"{'limit KiB':>10} {'requests':>9} {'200':>7} {'500':>5} {'503':>5} {'other':>5} "
          f"{'no answer':>9} {'RSS KiB':>8}  after the load")
    for limit in arguments.limits:
        process, port = start_host(arguments.program, limit, arguments.host_options,
                                   environment)
        label = str(limit) if limit else "none"
        if process is None:
            print(f"{label:>10}  did not start: {port}")
            continue
        counts = load(port, arguments.clients, arguments.duration)
        alive = process.poll() is None
        rss = resident_kib(process.pid) if alive else 0
        final = request(port, "/treeview") if alive else 0
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
        other = sum(n for status, n in counts.items() if status not in (0, 200, 500, 503))
        after = f"serving ({final})" if alive and final == 200 else (
            f"answered {final}" if alive else f"died ({process.returncode})")
        print(f"{label:>10} {sum(counts.values()):>9} {counts.get(200, 0):>7} "
              f"{counts.get(500, 0):>5} {counts.get(503, 0):>5} {other:>5} {counts.get(0, 0):>9} "
              f"{rss:>8}  {after}")
        broken = broken or other > 0 or not alive or final != 200
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
