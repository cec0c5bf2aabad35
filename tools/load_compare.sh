#!/usr/bin/env bash
# The host beside three peers on loopback, in one run (a measuring tool, not part of `make test`).
# The host serves the fragment site (tools/compare/site: each control of a demo page alone, from
# the demo's data, classic markup, --today 2026-12-24) and, under /cpp/, the same three pages as
# C++ pages (tools/compare/cpp_pages, loaded with --pages: the "host C++" column); the peers
# answer the same three addresses with the same bytes:
#   nginx static     the host's answers saved as files;
#   nginx + LuaJIT   tools/compare/peers/fragments.lua under Debian's libnginx-mod-http-lua
#                    (content_by_lua_file), the markup built on every request;
#   PHP-FPM          tools/compare/peers/fragments.php under php8.2-fpm behind nginx over a Unix
#                    socket, the markup built on every request.
# Every peer's answer, and the C++ pages', is checked byte for byte (cmp) against the host's Lua
# page before anything is timed.
# The host runs THREADS request threads, nginx THREADS workers, PHP-FPM THREADS workers (pm static;
# as nobody when this runs as root, else as the caller); wrk runs 4 threads, 64 connections,
# SECONDS s per page and server, the servers in turn, over ROUNDS rounds. The host's static file
# (style.css) is timed beside nginx's as the yardstick of the HTTP path alone.
#
#   tools/load_compare.sh [--threads N] [--seconds S] [--rounds R] [--check] [build/release/host/hxhost]
#
# --threads: the host's request threads and each peer's workers (default 4, or $THREADS);
# --seconds: wrk's run per page and server (default 10, or $SECONDS_PER_PAGE);
# --rounds:  rounds of every page on every server (default 3, or $ROUNDS);
# --check:   start everything, check the bytes, time nothing (exit 77 when a peer is missing).
# What is missing (wrk, nginx, its Lua module, php8.2-fpm) is installed with apt-get first, as
# tools/ensure-deps.sh does (Debian's nginx Lua module brings OpenResty's LuaJIT branch, which
# replaces libluajit-5.1-2).
set -euo pipefail
cd "$(dirname "$0")/.."
threads=${THREADS:-4}
seconds=${SECONDS_PER_PAGE:-10}
rounds=${ROUNDS:-3}
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --threads) threads=${2:?--threads wants a number}; shift 2 ;;
    --seconds) seconds=${2:?--seconds wants a number}; shift 2 ;;
    --rounds) rounds=${2:?--rounds wants a number}; shift 2 ;;
    --check) check=1; shift ;;
    -*) echo "usage: $0 [--threads N] [--seconds S] [--rounds R] [--check] [program]"; exit 2 ;;
    *) break ;;
  esac
done
for number in "$threads" "$seconds" "$rounds"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "not a whole number above 0: $number"; exit 2; }
done
program=${1:-build/release/host/hxhost}
[ -x "$program" ] || { echo "no $program: cmake --preset release && cmake --build --preset release"; exit 2; }
# The C++ fragment pages of the same build (or $CPP_PAGES).
cpp_pages=${CPP_PAGES:-$(dirname "$program")/../tools/compare/cpp_pages/libhxfragmentpages.so}
[ -f "$cpp_pages" ] || { echo "no $cpp_pages: build the target hxfragmentpages"; exit 2; }

lua_module=/usr/lib/nginx/modules/ngx_http_lua_module.so
php_fpm=php-fpm8.2
missing_packages() {
  command -v wrk >/dev/null || echo wrk
  command -v nginx >/dev/null || echo nginx
  command -v curl >/dev/null || echo curl
  [ -f "$lua_module" ] || echo libnginx-mod-http-lua
  command -v "$php_fpm" >/dev/null || echo php8.2-fpm
}
mapfile -t missing < <(missing_packages)
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$check" = 1 ]; then echo "missing: ${missing[*]} (skipped)"; exit 77; fi
  echo "installing ${missing[*]}"
  install=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "installing them needs root: su -c 'apt-get install ${missing[*]}'"; exit 2
  fi
fi

work=$(mktemp -d)
chmod 755 "$work"  # nginx's and PHP-FPM's workers run as nobody when this runs as root
host_pid=
nginx_pid=
php_pid=
cleanup() {
  [ -n "$host_pid" ] && kill -TERM "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ -n "$php_pid" ] && kill -QUIT "$php_pid" 2>/dev/null && wait "$php_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_for() {  # url: until it answers 200, at most 5 s
  for _ in $(seq 50); do
    curl -sf "$1" -o /dev/null && return 0
    sleep 0.1
  done
  echo "no answer from $1"
  return 1
}

# The host on the fragment site with the demo's data and style sheet.
mkdir -p "$work/site" "$work/peers" "$work/root" "$work/expect" "$work/tmp"
cp tools/compare/site/*.lua site/_demo_data.lua site/style.css "$work/site/"
cp tools/compare/peers/* "$work/peers/"
"$program" --site "$work/site" --pages "$cpp_pages" --today 2026-12-24 --port 0 --threads "$threads" \
  >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
host_port=
for _ in $(seq 100); do
  host_port=$(sed -n 's|.*serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/host.out")
  [ -n "$host_port" ] && break
  sleep 0.1
done
[ -n "$host_port" ] || { echo "the host did not start:"; cat "$work/host.err"; exit 1; }
host=http://127.0.0.1:$host_port

# The peers read the demo's data as the host's data module builds it.
curl -sf "$host/export?as=lua" -o "$work/peers/demo_data.lua"
curl -sf "$host/export?as=php" -o "$work/peers/demo_data.php"
php8.2 "$work/peers/fragments.php" --prepare "$work/peers/demo_data.php" >"$work/peers/peer_data.php"

# TreeAdding is the TreeView page adding every node from Lua (the way before Populate), and
# style.css the HTTP path alone: the host's own rows, timed beside nginx static only.
names=(MonthView TreeView ListView TreeAdding style.css)
targets=("/monthview?a11y=0" "/treeview?Node=computer&Node=c&Node=d&Node=net&a11y=0"
  "/listview?a11y=0" "/treeview_adding?Node=computer&Node=c&Node=d&Node=net&a11y=0" "/style.css")
host_only() { [ "${names[$1]}" = style.css ] || [ "${names[$1]}" = TreeAdding ]; }
for i in "${!names[@]}"; do
  curl -sf "$host${targets[$i]}" -o "$work/expect/${names[$i]}"
  cp "$work/expect/${names[$i]}" "$work/root/${names[$i]}"
done

static_port=$(free_port)
lua_port=$(free_port)
php_port=$(free_port)
cat >"$work/php-fpm.conf" <<CONF
[global]
pid = $work/php-fpm.pid
error_log = $work/php-fpm.err
daemonize = no
[peer]
$([ "$(id -u)" -eq 0 ] && printf 'user = nobody\ngroup = nogroup')
listen = $work/php.sock
listen.mode = 0666
pm = static
pm.max_children = $threads
CONF
"$php_fpm" -y "$work/php-fpm.conf" -F 2>"$work/php-fpm.start" &
php_pid=$!

cat >"$work/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ndk_http_module.so;
load_module $lua_module;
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
  lua_package_path "$work/peers/?.lua;;";
  server {
    listen 127.0.0.1:$static_port;
    root $work/root;
  }
  server {
    listen 127.0.0.1:$lua_port;
    location / { content_by_lua_file $work/peers/nginx_page.lua; }
  }
  server {
    listen 127.0.0.1:$php_port;
    location ~ ^/(monthview|treeview|listview)$ {
      include /etc/nginx/fastcgi_params;
      fastcgi_param SCRIPT_FILENAME $work/peers/fragments.php;
      fastcgi_param HX_PAGE \$1;
      fastcgi_param HX_PEER_DATA $work/peers/peer_data.php;
      fastcgi_pass unix:$work/php.sock;
    }
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" 2>"$work/nginx.start" &
nginx_pid=$!
wait_for "http://127.0.0.1:$static_port/style.css" || { cat "$work/nginx.start" "$work/nginx.err"; exit 1; }
for _ in $(seq 50); do [ -S "$work/php.sock" ] && break; sleep 0.1; done

# The address of a page on a server; none for a peer that has no such page.
address() {  # server index
  case "$1" in
    host) echo "$host${targets[$2]}" ;;
    cpp) host_only "$2" || echo "$host/cpp${targets[$2]}" ;;
    static) echo "http://127.0.0.1:$static_port/${names[$2]}" ;;
    luajit) host_only "$2" || echo "http://127.0.0.1:$lua_port${targets[$2]}" ;;
    php) host_only "$2" || echo "http://127.0.0.1:$php_port${targets[$2]}" ;;
  esac
}
servers=(host cpp static luajit php)

echo "byte identity (cmp with the host's Lua page, each peer and the C++ page asked twice):"
for i in "${!names[@]}"; do
  checked=()
  for server in cpp static luajit php; do
    url=$(address "$server" "$i")
    [ -n "$url" ] || continue
    for _ in 1 2; do
      curl -sf "$url" -o "$work/answer" || { echo "$server: no answer for ${targets[$i]}"; \
        cat "$work/nginx.err" "$work/php-fpm.err" 2>/dev/null | tail -5; exit 1; }
      cmp "$work/expect/${names[$i]}" "$work/answer" || { echo "$server differs on ${targets[$i]}"; exit 1; }
    done
    checked+=("$server")
  done
  printf '  %-9s %-52s %6s bytes, identical: %s\n' "${names[$i]}" "${targets[$i]}" \
    "$(stat -c %s "$work/expect/${names[$i]}")" "${checked[*]}"
done
[ "$check" = 1 ] && exit 0

rate() {  # url -> requests/s; a run with an answer that is not 2xx or 3xx fails
  local out
  out=$(timeout $((seconds + 20)) wrk -t 4 -c 64 -d "${seconds}s" "$1")
  if grep -q 'Non-2xx' <<<"$out"; then echo "failed answers from $1:" >&2; echo "$out" >&2; exit 1; fi
  awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "") print "-"; else printf "%.2f", a / b }'; }

echo "host: $threads request threads; nginx: $threads workers; PHP-FPM: $threads workers; wrk: 4 threads, 64 connections, ${seconds} s each; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A rates
for round in $(seq "$rounds"); do
  echo "round $round of $rounds (requests/s)"
  printf '  %-9s %9s %9s %9s %9s %9s %11s %11s %8s %10s %10s\n' page host 'host C++' static luajit \
    php host/static host/luajit host/php C++/static C++/luajit
  for i in "${!names[@]}"; do
    for server in "${servers[@]}"; do
      url=$(address "$server" "$i")
      rates[$round,$i,$server]=
      if [ -n "$url" ]; then rates[$round,$i,$server]=$(rate "$url"); fi
    done
    h=${rates[$round,$i,host]}
    c=${rates[$round,$i,cpp]}
    printf '  %-9s %9s %9s %9s %9s %9s %11s %11s %8s %10s %10s\n' "${names[$i]}" "$h" "${c:--}" \
      "${rates[$round,$i,static]}" "${rates[$round,$i,luajit]:--}" "${rates[$round,$i,php]:--}" \
      "$(ratio "$h" "${rates[$round,$i,static]}")" "$(ratio "$h" "${rates[$round,$i,luajit]}")" \
      "$(ratio "$h" "${rates[$round,$i,php]}")" "$(ratio "$c" "${rates[$round,$i,static]}")" \
      "$(ratio "$c" "${rates[$round,$i,luajit]}")"
  done
done

# Over the rounds: each server's least and greatest rate, and each ratio's, taken within a round.
range() {  # values... -> "least-greatest" (one value alone when they agree)
  printf '%s\n' "$@" | { grep -v '^-*$' || true; } | sort -g | awk 'NR == 1 { a = $1 } { b = $1 }
    END { if (NR == 0) print "-"; else if (a == b) print a; else print a "-" b }'
}
echo "over $rounds rounds (least-greatest; ratios within each round)"
printf '  %-9s %15s %15s %15s %15s %15s %11s %11s %11s %11s %11s %11s %11s\n' page static \
  luajit php host 'host C++' luajit/static php/static host/static host/luajit host/php \
  C++/static C++/luajit
for i in "${!names[@]}"; do
  cells=()
  for server in static luajit php host cpp; do
    values=()
    for round in $(seq "$rounds"); do values+=("${rates[$round,$i,$server]:--}"); done
    cells+=("$(range "${values[@]}")")
  done
  for pair in luajit/static php/static host/static host/luajit host/php cpp/static cpp/luajit; do
    values=()
    for round in $(seq "$rounds"); do
      values+=("$(ratio "${rates[$round,$i,${pair%/*}]}" "${rates[$round,$i,${pair#*/}]}")")
    done
    cells+=("$(range "${values[@]}")")
  done
  printf '  %-9s %15s %15s %15s %15s %15s %11s %11s %11s %11s %11s %11s %11s\n' "${names[$i]}" \
    "${cells[@]}"
done
