#!/bin/sh
# deploy/hxhost.service, with its ExecStart pointed at this build's hxhost: `systemd-analyze
# verify` says nothing about it, and its exposure (`systemd-analyze security`) is at most 2.0.
# Both run offline, without a running systemd. Exit 77 (skipped) only where systemd-analyze is
# not installed.
set -eu
program=$1
unit=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIP: systemd-analyze is not installed (Debian's systemd package)"
  exit 77
fi
folder=$(mktemp -d /tmp/hxhost-unit-XXXXXX)
trap 'rm -rf "$folder"' EXIT
sed "s|^ExecStart=/usr/local/bin/hxhost |ExecStart=$program |" "$unit" >"$folder/hxhost.service"
grep -q "^ExecStart=$program " "$folder/hxhost.service" || {
  echo "FAIL: no ExecStart=/usr/local/bin/hxhost line to point at $program"
  exit 1
}
# Every option ExecStart passes is one this hxhost knows (a misspelt one stops the start).
"$program" --help >"$folder/help.out" 2>&1 || true
for option in $(grep "^ExecStart=" "$folder/hxhost.service" | tr ' ' '\n' | grep '^--'); do
  grep -q -- "$option" "$folder/help.out" || {
    echo "FAIL: ExecStart passes $option, which hxhost --help does not list"
    exit 1
  }
done
cd "$folder"
# Any warning fails, not only errors: verify's exit status covers the errors alone.
if ! systemd-analyze verify --man=no hxhost.service >verify.out 2>&1 || [ -s verify.out ]; then
  echo "FAIL: systemd-analyze verify:"
  cat verify.out
  exit 1
fi
if ! systemd-analyze security --offline=true --threshold=20 hxhost.service >security.out 2>&1; then
  echo "FAIL: exposure above 2.0:"
  cat security.out
  exit 1
fi
grep "Overall exposure level" security.out
