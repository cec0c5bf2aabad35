#!/usr/bin/env bash
# The first step of `make test` and `make demo`: a quick check that everything is installed, and
# tools/install-deps.sh when something is not (as root directly, otherwise through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=$(bash tools/install-deps.sh --check) && exit 0
echo "$missing"
if grep -q -E '^  (package|Node.js)' <<<"$missing"; then
  if [[ $(id -u) -eq 0 ]]; then
    echo "running tools/install-deps.sh to install them"
    bash tools/install-deps.sh --system
  elif command -v sudo >/dev/null; then
    echo "running 'sudo bash tools/install-deps.sh --system' to install the Debian packages"
    sudo bash tools/install-deps.sh --system
  else
    echo "installing them needs root; run this once, then make again:" >&2
    echo "  su -c 'bash tools/install-deps.sh'" >&2
    exit 1
  fi
fi
# The npm packages belong to the checkout's owner, so they are installed without sudo.
bash tools/install-deps.sh
