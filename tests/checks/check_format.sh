#!/usr/bin/env bash
# Every C++ file of the project is laid out by the repository's .clang-format.
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format not found (tools/install-deps.sh installs it)"; exit 1; }
files=$(git ls-files '*.h' '*.cpp' 2>/dev/null || find include Source host tests bench fuzz tools -name '*.h' -o -name '*.cpp')
unformatted=()
for f in $files; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  printf 'not formatted (run make format): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "all files formatted"
