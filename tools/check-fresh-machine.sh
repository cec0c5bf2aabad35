#!/usr/bin/env bash
# Follows the README's quick start on a clean Debian 12 root, the way a newcomer would: a minimal
# bookworm with only git, ca-certificates and make, a clone of the commit under test, then
# `make test` and `make demo` with one request to /. Nothing else is installed first.
#
#   sudo bash tools/check-fresh-machine.sh [COMMIT]      (default: HEAD)
#
# The minimal root is built once with debootstrap and kept in $HX_FRESH_CACHE (default
# /var/tmp/hx-fresh-machine); every run unpacks a new copy of it and removes it afterwards
# (HX_FRESH_KEEP=1 keeps it). The package archive comes from this machine's apt sources.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
cache=${HX_FRESH_CACHE:-/var/tmp/hx-fresh-machine}
suite=bookworm

say() { printf '[fresh-machine] %s\n' "$*"; }
fail() {
  say "FAILED: $*" >&2
  exit 1
}
[[ $(id -u) -eq 0 ]] || fail "needs root (debootstrap, chroot and mounts): sudo bash $0"
command -v debootstrap >/dev/null || fail "debootstrap is missing: bash tools/install-deps.sh"

step_started=0
step() {
  step_name=$1
  step_started=$(date +%s)
  say "$step_name ..."
}
step_done() { say "$step_name: passed in $(($(date +%s) - step_started)) s"; }

# The Debian archive of this machine's apt sources: "URI SUITE" lines for bookworm, its updates
# and its security suite, from both the one-line and the deb822 formats.
debian_sources() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  for f in "${files[@]}"; do
    [[ -f $f ]] || continue
    if [[ $f == *.sources ]]; then
      awk 'BEGIN { RS = ""; FS = "\n" }
        {
          types = uris = suites = comps = ""
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^Types:/) types = $i
            if ($i ~ /^URIs:/) uris = $i
            if ($i ~ /^Suites:/) suites = $i
            if ($i ~ /^Components:/) comps = $i
          }
          if (types !~ /[ \t]deb([ \t]|$)/ || comps !~ /[ \t]main([ \t]|$)/) next
          sub(/^URIs:[ \t]*/, "", uris); sub(/^Suites:[ \t]*/, "", suites)
          n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
          for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print u[a], s[b]
        }' "$f"
    else
      awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
             for (c = i + 2; c <= NF; c++) if ($c == "main") print $i, $(i + 1) }' "$f"
    fi
  done | awk -v suite="$suite" '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"' |
    sort -u
}

sources=$(debian_sources)
mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
[[ -n $mirror ]] || fail "no Debian $suite archive in this machine's apt sources"

# --- the cached minimal root -----------------------------------------------------------------
base=$cache/$suite-minbase-git-make.tar
mkdir -p "$cache"
if [[ ! -f $base ]]; then
  step "debootstrap $suite from $mirror (cached in $base)"
  building=$cache/building
  rm -rf "$building"
  debootstrap --variant=minbase --include=git,ca-certificates,make "$suite" "$building" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || fail "debootstrap (see $cache/debootstrap.log)"
  # The suites of a stock installation, from the same archive this machine uses.
  awk '{ print "deb", $1, $2, "main" }' <<<"$sources" >"$building/etc/apt/sources.list"
  rm -rf "$building"/var/cache/apt/archives/*.deb "$building"/var/lib/apt/lists/*
  tar -C "$building" -cf "$base.partial" . && mv "$base.partial" "$base"
  rm -rf "$building"
  step_done
else
  say "minimal root: cached $base"
fi

# --- a fresh copy for this run ---------------------------------------------------------------
root=$(mktemp -d "$cache/run.XXXXXX")
mounts=()
demo_pid=
cleanup() {
  local rc=$?
  set +e
  [[ -n $demo_pid ]] && kill -- "-$demo_pid" 2>/dev/null
  # Whatever still runs inside the root holds its mounts.
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$root" ]] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  if [[ ${HX_FRESH_KEEP:-0} == 1 ]]; then
    say "kept the root: $root"
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "unpack a fresh root"
tar -C "$root" -xf "$base"
step_done

mount_in() { # mount_in TARGET mount-arguments...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}
mount_in /proc -t proc proc
mount_in /sys --bind /sys
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 shm
mount_in /mnt/origin --bind "$repo"
mount -o remount,bind,ro "$root/mnt/origin"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# Networks that intercept TLS need their own authorities, or apt and npm cannot fetch anything.
extra_cas=(/usr/local/share/ca-certificates/*.crt)
if [[ -e ${extra_cas[0]} ]]; then
  say "copying this machine's extra certificate authorities: ${extra_cas[*]##*/}"
  cp "${extra_cas[@]}" "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null
fi

# A login shell as a newcomer has it: nothing of this machine's environment comes along.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "$1"
}

step "git clone, commit ${commit:0:12}"
inside "git -c safe.directory=/mnt/origin clone --quiet --no-hardlinks /mnt/origin /root/halvex &&
  git -C /root/halvex checkout --quiet --detach $commit" || fail "git clone"
step_done

step "make test"
inside "cd /root/halvex && make test" || fail "make test"
step_done

# A port nobody listens on: connecting to it is refused.
port=18080
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

step "make demo PORT=$port, then GET /"
setsid chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c "cd /root/halvex && exec make demo PORT=$port" >"$root/demo.log" 2>&1 &
demo_pid=$!
for ((waited = 0; waited < 900; waited++)); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$demo_pid" 2>/dev/null || {
    tail -n 30 "$root/demo.log" >&2
    fail "make demo ended before it served"
  }
  sleep 1
done
answer=$(curl -sS --max-time 10 -o "$root/index.html" -w '%{http_code}' "http://127.0.0.1:$port/") ||
  fail "GET / got no answer"
[[ $answer == 200 ]] || fail "GET / answered $answer"
grep -q 'Halvex Web Controls' "$root/index.html" || fail "GET / is not the demo's index page"
say "GET / answered 200 ($(wc -c <"$root/index.html") bytes)"
kill -- "-$demo_pid" 2>/dev/null
wait "$demo_pid" 2>/dev/null || true
demo_pid=
step_done

say "all steps passed on a fresh $suite root"
