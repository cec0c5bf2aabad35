#!/usr/bin/env bash
# The installed headers are the public interface alone: no library's field structs, no private
# header, no internal namespace, and each one compiles on its own against the install prefix.
#   check_installed_headers.sh CXX PREFIX               (an installed tree)
#   check_installed_headers.sh CXX --install BUILD_DIR  (installs the build into a temporary one)
set -euo pipefail
cxx=$1
if [[ $2 == --install ]]; then
  prefix=$(mktemp -d /tmp/hx-headers.XXXXXX)
  trap 'rm -rf "$prefix"' EXIT
  cmake --install "$3" --prefix "$prefix" >/dev/null
else
  prefix=$2
fi
include=$prefix/include
status=0
fail() {
  echo "$*"
  status=1
}

[[ -f $include/hx/treeview.h ]] || fail "no hx/treeview.h under $include"
# Nothing of hx/frame/ is installed.
[[ ! -e $include/hx/frame ]] || fail "private headers installed: $(cd "$include/hx" && find frame -type f)"
if grep -rnE '\b[A-Za-z]*Fields\b' "$include"; then fail "an installed header names a field struct"; fi
if grep -rnE '#include.*(_internal\.h|hx/frame/)' "$include"; then
  fail "an installed header includes a private header"
fi
if grep -rnE '\b(tree|list)::|namespace +(hx::)?(tree|list)\b' "$include"; then
  fail "an installed header names a library's internal namespace"
fi
while IFS= read -r header; do
  if ! printf '#include "%s"\n' "$header" |
    "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I "$include" -x c++ -; then
    fail "$header does not compile alone"
  fi
done < <(cd "$include" && find hx -name '*.h' | sort)
[[ $status -eq 0 ]] && echo "installed headers: public only"
exit $status
