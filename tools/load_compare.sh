#!/usr/bin/env bash
# The host beside nginx on loopback, in one run (not part of `make test`; wrk and nginx from
# Debian). The host runs with THREADS request threads and nginx with THREADS worker processes;
# nginx serves the very bytes the host answered for each page, saved as static files. wrk runs
# 4 threads, 64 connections, SECONDS s per page and server; the table gives requests/s and the
# host's ratio to nginx.
#
#   tools/load_compare.sh [--threads N] [--seconds S] [build/release/host/hxhost]
#
# --threads: the host's request threads and nginx's worker processes (default 4, or $THREADS);
# --seconds: wrk's run per page and server (default 10, or $SECONDS_PER_PAGE).
set -euo pipefail
cd "$(dirname "$0")/.."
threads=${THREADS:-4}
seconds=${SECONDS_PER_PAGE:-10}
while [ $# -gt 0 ]; do
  case "$1" in
    --threads) threads=${2:?--threads wants a number}; shift 2 ;;
    --seconds) seconds=${2:?--seconds wants a number}; shift 2 ;;
    -*) echo "usage: $0 [--threads N] [--seconds S] [program]"; exit 2 ;;
    *) break ;;
  esac
done
for number in "$threads" "$seconds"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "not a whole number above 0: $number"; exit 2; }
done
program=${1:-build/release/host/hxhost}
# Each control page in the classic markup and in the modern one (the demo's default). The
# TreeView page is a Lua page that populates its tree from the demo's data module; the Folders
# page populates from four Lua functions over a million generated folders.
pages=("/treeview?markup=classic" "/monthview?markup=classic" "/listview?markup=classic"
  "/treeview" "/monthview" "/listview" "/folders" "/style.css")
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)"; exit 2; }
done
[ -x "$program" ] || { echo "no $program: cmake --preset release && cmake --build --preset release"; exit 2; }

work=$(mktemp -d)
host_pid=
nginx_pid=
cleanup() {
  [ -n "$host_pid" ] && kill -TERM "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$program" --port 0 --threads "$threads" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
for _ in $(seq 100); do
  host_port=$(sed -n 's|.*serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/host.out")
  [ -n "$host_port" ] && break
  sleep 0.1
done
[ -n "$host_port" ] || { echo "the host did not start:"; cat "$work/host.err"; exit 1; }

# The same bytes as static files: each page saved under a name of its own.
mkdir -p "$work/root"
for page in "${pages[@]}"; do
  name=$(echo "$page" | tr -c 'a-z0-9.\n' '_')
  curl -sf "http://127.0.0.1:$host_port$page" -o "$work/root/$name"
done

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  default_type text/html;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/root;
  }
}
CONF
mkdir -p "$work/tmp"
nginx -c "$work/nginx.conf" -p "$work" 2>"$work/nginx.start" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -sf "http://127.0.0.1:$nginx_port/_style.css" -o /dev/null && break
  sleep 0.1
done

rate() {  # url -> requests/s
  timeout $((seconds + 20)) wrk -t 4 -c 64 -d "${seconds}s" "$1" | awk '/^Requests\/sec:/ { print $2 }'
}

echo "host: $threads request threads; nginx: $threads worker processes; wrk: 4 threads, 64 connections, ${seconds} s each; $(nproc) cores"
printf '%-12s %10s %14s %14s %8s\n' page bytes host_req/s nginx_req/s ratio
for page in "${pages[@]}"; do
  name=$(echo "$page" | tr -c 'a-z0-9.\n' '_')
  host=$(rate "http://127.0.0.1:$host_port$page")
  peer=$(rate "http://127.0.0.1:$nginx_port/$name")
  bytes=$(stat -c %s "$work/root/$name")
  printf '%-12s %10s %14s %14s %8s\n' "$page" "$bytes" "$host" "$peer" \
    "$(awk -v a="$host" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')"
done
