#!/usr/bin/env bash
# Installs everything that building, testing and serving the demo use, on Debian 12 (bookworm).
# A no-op when all is there.
#   bash tools/install-deps.sh           install what is missing (as root: apt-get needs it)
#   bash tools/install-deps.sh --check   only say what is missing; exit 1 if anything is
#   bash tools/install-deps.sh --system  only the Debian packages (the part that needs root)
# `make test` and `make demo` run the check first and this script when it finds a gap.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  git make curl cmake ninja-build g++ clang clang-format pkg-config libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmicrohttpd-dev libcpp-httplib-dev liblua5.4-dev libre2-dev libicu-dev nettle-dev
  libsqlite3-dev python3
  zlib1g-dev unicode-data media-types
  libpq-dev postgresql-15
  nginx wrk prometheus systemd
  chromium lynx
  default-jre-headless
  debootstrap
  doxygen
)
browser_test=tests/browser
oldest_node=18 # the browser test's package.json "engines"
# The browser test's npm packages, each installed at the version its lock file pins.
# vnu-jar (the Nu HTML checker) runs on the Java above, installed first: its postinstall then
# finds it and downloads nothing, and the test runs the jar with that java itself.
npm_packages=(playwright-core axe-core vnu-jar)

# The version a lock file pins for a package, from its "node_modules/NAME" entry.
locked_version() {
  sed -n "/\"node_modules\/$1\": {/,/}/s/.*\"version\": \"\([^\"]*\)\".*/\1/p" "$2" | head -n 1
}
# An installed package's version: its top-level "version" line, or, in a package.json written
# on one line (vnu-jar's), the first "version" of that line.
installed_version() {
  { sed -n 's/^  "version": "\([^"]*\)".*/\1/p' "$1" 2>/dev/null
    sed -n '1s/^{[^}]*"version": *"\([^"]*\)".*/\1/p' "$1" 2>/dev/null; } | head -n 1
}

# Prints one line per missing piece, in words a person can act on.
find_missing() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
  for p in "${packages[@]}"; do
    grep -q "^$p ii" <<<"$installed" || echo "package $p"
  done
  # Node.js may come from elsewhere than Debian (with its own npm); it only has to be new enough.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "Node.js and npm"
  else
    local major
    major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
    ((major >= oldest_node)) || echo "Node.js $oldest_node or later (found $(node --version))"
  fi
  local lock=$browser_test/package-lock.json
  local name want have
  for name in "${npm_packages[@]}"; do
    want=$(locked_version "$name" "$lock")
    have=$(installed_version "$browser_test/node_modules/$name/package.json")
    [[ -n $want && $have == "$want" ]] || echo "npm packages of $browser_test ($name $want)"
  done
}

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: this is not a Debian system; install by hand: ${packages[*]}, Node.js $oldest_node+," >&2
  echo "then run: npm ci --prefix $browser_test" >&2
  exit 1
fi

missing=$(find_missing)
if [[ ${1:-} == --check ]]; then
  [[ -z $missing ]] && exit 0
  echo "missing:"
  sed 's/^/  /' <<<"$missing"
  exit 1
fi
[[ -z $missing ]] && exit 0

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

apt_packages=()
for p in "${packages[@]}"; do
  grep -qx "package $p" <<<"$missing" && apt_packages+=("$p")
done
grep -q '^Node.js and npm$' <<<"$missing" && apt_packages+=(nodejs npm)
if ((${#apt_packages[@]})); then
  [[ $(id -u) -eq 0 ]] || fail "installing packages needs root: sudo bash tools/install-deps.sh"
  # The tests start PostgreSQL servers of their own: installing the server must not create and
  # start a cluster of the machine's. Before postgresql-common is installed its file is written
  # (and kept by dpkg, --force-confold); once it is, a file of its createcluster.d says it.
  confold=()
  if [[ " ${apt_packages[*]} " == *" postgresql-15 "* ]]; then
    if [[ -e /etc/postgresql-common/createcluster.conf ]]; then
      mkdir -p /etc/postgresql-common/createcluster.d
      echo "create_main_cluster = false" >/etc/postgresql-common/createcluster.d/no-main-cluster.conf
    else
      mkdir -p /etc/postgresql-common
      echo "create_main_cluster = false" >/etc/postgresql-common/createcluster.conf
      confold=(-o Dpkg::Options::=--force-confold)
    fi
  fi
  echo "installing: ${apt_packages[*]}"
  apt-get update -q || fail "apt-get update failed (is the network or the package archive reachable?)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${confold[@]}" \
    "${apt_packages[@]}" ||
    fail "apt-get could not install: ${apt_packages[*]}"
fi

[[ ${1:-} == --system ]] && exit 0

# The browser test's driver. playwright-core drives the system's Chromium and downloads nothing;
# the folder's .npmrc sets engine-strict, so a Node.js the lock file does not accept is an error.
if grep -q "^npm packages of" <<<"$missing"; then
  echo "installing the npm packages of $browser_test (Node.js $(node --version))"
  npm ci --prefix "$browser_test" --no-audit --no-fund ||
    fail "npm ci failed in $browser_test with Node.js $(node --version); its package.json says which versions it needs"
fi

missing=$(find_missing)
[[ -z $missing ]] || fail "still missing after installing: $(tr '\n' ',' <<<"$missing" | sed 's/,$//')"
echo "install-deps: everything is installed"
