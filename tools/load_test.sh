#!/usr/bin/env bash
# Load test of the page host on loopback (not part of `make test`; wrk from Debian):
#   1. 64 connections for 30 s across every demo page with varying query strings, after a 10 s
#      warm-up: requests per second, p99 latency, non-2xx answers, resident memory after the
#      warm-up and after the run (within 10% passes).
#   2. Slow clients from 127.0.0.2 and up (so --max-per-client caps them, not the normal
#      requests from 127.0.0.1) while 1,000 normal requests are made: all must answer 200.
#
#   tools/load_test.sh [build/release/host/hxhost]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/host/hxhost}
duration=${LOAD_SECONDS:-30}
warmup=${LOAD_WARMUP_SECONDS:-30}
command -v wrk >/dev/null || { echo "wrk is missing (tools/install-deps.sh installs it)"; exit 2; }
[ -x "$program" ] || { echo "no $program: cmake --preset release && cmake --build --preset release"; exit 2; }

work=$(mktemp -d)
host_pid=
stop_host() {
  if [ -n "$host_pid" ]; then kill -TERM "$host_pid" 2>/dev/null || true; wait "$host_pid" || true; fi
  host_pid=
}
trap 'stop_host; rm -rf "$work"' EXIT

start_host() {
  "$program" --port 0 "$@" >"$work/host.out" 2>"$work/host.err" &
  host_pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's|.*serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/host.out")
    [ -n "$port" ] && return
    sleep 0.1
  done
  echo "the host did not start:"; cat "$work/host.err"; exit 1
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$host_pid/status"; }

status=0
start_host --threads 4
echo "== wrk: 64 connections, every demo page, ${duration} s (after a ${warmup} s warm-up)"
wrk -t 4 -c 64 -d "${warmup}s" -s tools/load_pages.lua "http://127.0.0.1:$port" >"$work/warmup.txt"
warm=$(rss_kb)
wrk -t 4 -c 64 -d "${duration}s" --latency -s tools/load_pages.lua "http://127.0.0.1:$port" \
  | tee "$work/run.txt"
after=$(rss_kb)
stop_host
rate=$(awk '/^Requests\/sec:/ { print $2 }' "$work/run.txt")
p99=$(awk '$1 == "99%" { print $2 }' "$work/run.txt")
bad=$(awk '/Non-2xx or 3xx responses:/ { print $5 }' "$work/run.txt")
errors=$(awk '/Socket errors:/ { print }' "$work/run.txt")
growth=$(awk -v a="$warm" -v b="$after" 'BEGIN { printf "%.1f", (b - a) * 100 / a }')
echo "requests/s ${rate}, p99 ${p99}, non-2xx ${bad:-0}, ${errors:-no socket errors}"
echo "resident memory: ${warm} kB after the warm-up, ${after} kB after the run (${growth}%)"
[ "${bad:-0}" = 0 ] && [ -z "$errors" ] || { echo "FAIL: answers other than 2xx"; status=1; }
awk -v g="$growth" 'BEGIN { exit !(g <= 10 && g >= -10) }' || { echo "FAIL: memory moved over 10%"; status=1; }

echo "== slow clients from 127.0.0.2 and up, while 1,000 normal requests are made"
start_host --threads 4 --max-per-client 8
python3 tools/slow_clients.py --port "$port" --connections 600 --slow-from 127.0.0.2 \
  --slow-addresses 50 --requests 1000 --interval 0.01 --path "/treeview?sNode=help-start" \
  || status=1
stop_host
exit $status
