#!/usr/bin/env python3
"""Slow clients against the page host: holds many connections that each send one byte of a
request head per second, and meanwhile times ordinary requests on fresh connections.

    python3 tools/slow_clients.py --port 8080              # against a running host (make demo)
    python3 tools/slow_clients.py --program build/release/host/hxhost   # starts its own host
    python3 tools/slow_clients.py --program build/release/host/hxhost --threads 1
    python3 tools/slow_clients.py --program build/release/host/hxhost --max-connections 200
    python3 tools/slow_clients.py --program build/release/host/hxhost --max-per-client 8 \
        --slow-from 127.0.0.2 --slow-addresses 50 --requests 1000 --interval 0

Every connection goes to the loopback address only; the run stops by itself after --duration
seconds, or once --requests ordinary requests are made. With --slow-from, the slow connections
come from that loopback address and the next ones (--slow-addresses in all), so a host's
--max-per-client caps them and not the ordinary requests, which come from 127.0.0.1. Python 3
standard library only.
"""

import argparse
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

SLOW_HEAD = b"GET /treeview HTTP/1.1\r\nHost: slow\r\nX-Trickle: " + b"x" * 4096


def start_host(program, threads, extra):
    """Starts the host on a free port and returns (process, port)."""
    process = subprocess.Popen([program, "--port", "0", "--threads", str(threads)] + extra,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    match = re.search(r"serving http://[^:]+:(\d+)/", line)
    if not match:
        process.kill()
        sys.exit(f"the host did not start: {line!r}")
    return process, int(match.group(1))


def source_addresses(first, count):
    """`count` loopback addresses from `first` on (127.0.0.2, 127.0.0.3, ...)."""
    base = int.from_bytes(socket.inet_aton(first), "big")
    return [socket.inet_ntoa((base + i).to_bytes(4, "big")) for i in range(count)]


def open_slow(port, count, sources):
    """Opens the slow connections, from the source addresses in turn when given; returns the
    sockets that connected."""
    sockets = []
    for i in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(5)
        try:
            if sources:
                s.bind((sources[i % len(sources)], 0))
            s.connect(("127.0.0.1", port))
        except OSError:
            s.close()
            continue
        s.setblocking(False)
        sockets.append(s)
    return sockets


def trickle(sockets, stop, closed):
    """Sends the next byte of the head on every open slow connection, once a second."""
    position = 0
    while not stop.wait(1.0):
        byte = SLOW_HEAD[position % len(SLOW_HEAD):position % len(SLOW_HEAD) + 1]
        position += 1
        for s in list(sockets):
            try:
                s.send(byte)
            except OSError:
                sockets.remove(s)
                closed.append(s)


def timed_request(port, path):
    """One ordinary request on a fresh connection: (seconds, status) or (None, error text)."""
    begin = time.monotonic()
    try:
        # Beyond the host's connection cap a request waits in the listen queue until the head
        # deadline frees a connection, so it gets more than the default deadline to finish.
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: normal\r\nConnection: close\r\n\r\n"
                      .encode())
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        status = data[9:12].decode(errors="replace")
        return time.monotonic() - begin, status
    except OSError as error:
        return None, str(error)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8080, help="port of a running host")
    parser.add_argument("--program", help="start this hxhost on a free port instead")
    parser.add_argument("--threads", type=int, default=4,
                        help="request threads of the host that --program starts")
    parser.add_argument("--max-connections", type=int,
                        help="--max-connections of the host that --program starts")
    parser.add_argument("--head-timeout", type=int,
                        help="--head-timeout of the host that --program starts")
    parser.add_argument("--max-per-client", type=int,
                        help="--max-per-client of the host that --program starts")
    parser.add_argument("--slow-from", help="first loopback address of the slow connections")
    parser.add_argument("--slow-addresses", type=int, default=1,
                        help="how many addresses from --slow-from on the slow connections use")
    parser.add_argument("--requests", type=int,
                        help="stop after this many ordinary requests (else after --duration)")
    parser.add_argument("--connections", type=int, default=300, help="slow connections")
    parser.add_argument("--duration", type=float, default=30.0, help="seconds to run (max 600)")
    parser.add_argument("--path", default="/treeview", help="page the ordinary requests ask for")
    parser.add_argument("--interval", type=float, default=0.25,
                        help="seconds between ordinary requests")
    args = parser.parse_args()
    duration = min(max(args.duration, 1.0), 600.0)

    host = None
    port = args.port
    if args.program:
        extra = []
        for option, value in (("--max-connections", args.max_connections),
                              ("--head-timeout", args.head_timeout),
                              ("--max-per-client", args.max_per_client)):
            if value is not None:
                extra += [option, str(value)]
        host, port = start_host(args.program, args.threads, extra)
    try:
        baseline = [timed_request(port, args.path) for _ in range(20)]
        sources = source_addresses(args.slow_from, max(args.slow_addresses, 1)) \
            if args.slow_from else []
        slow = open_slow(port, args.connections, sources)
        opened = len(slow)
        closed = []
        stop = threading.Event()
        worker = threading.Thread(target=trickle, args=(slow, stop, closed), daemon=True)
        worker.start()

        times, failures = [], []
        end = time.monotonic() + duration
        while (len(times) + len(failures) < args.requests if args.requests
               else time.monotonic() < end):
            seconds, status = timed_request(port, args.path)
            if seconds is None or status != "200":
                failures.append(status)
            else:
                times.append(seconds)
            time.sleep(args.interval)
        stop.set()
        worker.join()
        still_open = len(slow)
        for s in slow:
            s.close()
    finally:
        if host:
            host.send_signal(signal.SIGTERM)
            host.wait(timeout=10)

    def summary(values):
        values = sorted(values)
        if not values:
            return "none"
        p95 = values[min(len(values) - 1, int(len(values) * 0.95))]
        p99 = values[min(len(values) - 1, int(len(values) * 0.99))]
        return (f"median {statistics.median(values) * 1000:.1f} ms, p95 {p95 * 1000:.1f} ms, "
                f"p99 {p99 * 1000:.1f} ms, max {values[-1] * 1000:.1f} ms")

    base_times = [t for t, status in baseline if t is not None and status == "200"]
    elapsed = time.monotonic() - end + duration
    print(f"slow connections: {opened} opened, {still_open} still open after {elapsed:.0f} s "
          f"of one header byte per second ({len(closed)} closed by the server)")
    print(f"ordinary requests before: {len(base_times)} answered, {summary(base_times)}")
    print(f"ordinary requests during: {len(times)} answered, {len(failures)} failed, "
          f"{summary(times)}")
    if failures:
        print(f"failures: {failures[:5]}")
    return 0 if times and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
