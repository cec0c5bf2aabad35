#!/usr/bin/env bash
# Builds the release, installs it into a temporary prefix and uses it as another project would:
# every example in examples/ built against the installed tree twice, through find_package and
# through pkg-config; the installed headers hold the public interface alone; print_calendar and
# tree_to_html run and their output checked; file_browser served and browsed with curl; the
# installed hxhost answers --version, serves its site from the installed defaults and the
# hello_pages library's pages beside it.
#   bash tools/check-install.sh            (JOBS=N to limit the build's parallelism)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d /tmp/hx-check-install.XXXXXX)
host_pid=
browser_pid=
cleanup() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null || true
  [[ -n $browser_pid ]] && kill "$browser_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
step() { echo "== $*"; }
fail() {
  echo "check-install: $*" >&2
  exit 1
}

step "release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null
step "install into $prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
for file in lib/libhxlist.so.0.3 lib/libhxtree.so.0.3 lib/libhxmont.so.0.3 \
  lib/libhxplatform.a lib/libhxloader.a include/hx/treeview.h \
  lib/cmake/HalvexWebControls/HalvexWebControlsConfig.cmake lib/pkgconfig/halvex-tree.pc \
  share/halvex/images/tv_plus.gif share/halvex/images/folder16.gif bin/hxhost share/halvex/style.css \
  share/doc/halvex/mainpage.md share/halvex/theme/halvex.css share/halvex/theme/icons.svg; do
  [[ -e $prefix/$file ]] || fail "the install lacks $file"
done
step "installed headers"
bash tests/checks/check_installed_headers.sh "${CXX:-c++}" "$prefix" >/dev/null ||
  fail "the installed headers hold more than the public interface"
soname=$(readelf -d "$prefix/lib/libhxtree.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libhxtree.so.0.3 ]] || fail "libhxtree's SONAME is '$soname', not libhxtree.so.0.3"

# While the version is 0.x only the same minor matches.
step "find_package version check"
mkdir -p "$work/version"
for wanted in 0.2 0.4; do
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(v LANGUAGES CXX)\nfind_package(HalvexWebControls %s REQUIRED)\n' \
    "$wanted" >"$work/version/CMakeLists.txt"
  if cmake -S "$work/version" -B "$work/version/build-$wanted" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null 2>&1; then
    fail "find_package(HalvexWebControls $wanted) accepted version 0.3.0"
  fi
done

# The pkg-config build in the form the README and the Makefiles give, with the path on make's
# command line and nowhere in the environment; in a copy of the example's folder, so the source
# tree stays clean.
unset PKG_CONFIG_PATH
for example in print_calendar tree_to_html embed_httplib hello_pages file_browser; do
  step "$example through find_package"
  cmake -S "examples/$example" -B "$work/cmake/$example" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/cmake/$example" >/dev/null
  step "$example through pkg-config"
  mkdir -p "$work/pkg"
  cp -r "examples/$example" "$work/pkg/"
  make -s -C "$work/pkg/$example" PKG_CONFIG_PATH="$prefix/lib/pkgconfig" >/dev/null
done

# The same output from either build, and what a reader expects in it.
step "run print_calendar"
for build in cmake pkg; do
  "$work/$build/print_calendar/print_calendar" 2024-02-15 >"$work/calendar.$build.html"
done
cmp -s "$work/calendar.cmake.html" "$work/calendar.pkg.html" || fail "the two print_calendar builds differ"
grep -q 'February 2024' "$work/calendar.cmake.html" || fail "print_calendar shows no February 2024"
grep -q 'Today:&nbsp;2/15/2024' "$work/calendar.cmake.html" || fail "print_calendar shows no today row"

step "run tree_to_html"
mkdir -p "$work/folder/Letters" "$work/folder/Music"
touch "$work/folder/Letters/offer.txt" "$work/folder/Music/a <b> & c.ogg" "$work/folder/readme" \
  "$work/folder/README"
for build in cmake pkg; do
  "$work/$build/tree_to_html/tree_to_html" "$work/folder" /images/ >"$work/tree.$build.html"
done
cmp -s "$work/tree.cmake.html" "$work/tree.pkg.html" || fail "the two tree_to_html builds differ"
for expected in '&nbsp;folder<' '&nbsp;Letters<' '&nbsp;offer.txt<' '&nbsp;a &lt;b&gt; &amp; c.ogg<' \
  '&nbsp;readme<' '&nbsp;README<' \
  'SRC="/images/folderopen16.gif"'; do
  grep -qF -- "$expected" "$work/tree.cmake.html" || fail "tree_to_html's page lacks $expected"
done

# file_browser over a folder with a sparse 5 GiB file (a size beyond 32 bits), a name that is
# markup, folders that differ only in letter case, a link out of the root and enough files to page.
step "run file_browser"
browse=$work/browse
mkdir -p "$browse/Letters/Old" "$browse/a <b> & c" "$browse/music" "$browse/Music" "$work/outside"
touch "$work/outside/secret.txt" "$browse/a <b> & c/x.txt"
ln -s "$work/outside" "$browse/Letters/escape"
head -c 5000 /dev/zero >"$browse/Letters/offer.txt"
truncate -s 5G "$browse/Letters/big.iso"
for i in $(seq -w 1 25); do touch "$browse/Letters/Old/note$i.txt"; done
"$work/cmake/file_browser/file_browser" "$browse" 0 "$prefix/share/halvex/images" >"$work/browser.out" 2>&1 &
browser_pid=$!
for _ in $(seq 50); do
  grep -q 'serving' "$work/browser.out" && break
  sleep 0.1
done
browser=$(sed -n 's/.*http:\/\/127.0.0.1:\([0-9]*\)\/.*/\1/p' "$work/browser.out")
[[ -n $browser ]] || fail "file_browser did not start: $(cat "$work/browser.out")"
page() { curl -s -w '\n%{http_code}' "http://127.0.0.1:$browser/$1"; }
expect() { # PATH TEXT...: the page answers 200 and holds each text
  local answer
  answer=$(page "$1")
  [[ ${answer##*$'\n'} == 200 ]] || fail "file_browser answered ${answer##*$'\n'} for /$1"
  for text in "${@:2}"; do
    grep -qF -- "$text" <<<"$answer" || fail "file_browser's /$1 lacks $text"
  done
}
refuse() { # PATH TEXT...: the page answers 200 and holds none of the texts
  local answer
  answer=$(page "$1")
  for text in "${@:2}"; do
    ! grep -qF -- "$text" <<<"$answer" || fail "file_browser's /$1 shows $text"
  done
}
expect "" '&nbsp;browse<' '&nbsp;a &lt;b&gt; &amp; c<' '&nbsp;music<' '&nbsp;Music<' \
  'sNode=%2FLetters&Exp=Y' '<TD' 'Today:'
expect "?sNode=%2FLetters&Exp=Y" '&nbsp;Old<' '&nbsp;offer.txt' '&nbsp;5000<' '&nbsp;5368709120<'
refuse "?sNode=%2FLetters&Exp=Y" 'escape' 'secret'
expect "?Node=%2FLetters&sNode=%2FLetters%2FOld&Exp=N&LVPage=3" '&nbsp;note21.txt' '&nbsp;note25.txt'
expect "?sNode=%2FLetters%2FOld&LVSort=0&LVOrder=D" '&nbsp;note25.txt'
refuse "?sNode=%2FLetters%2FOld&LVSort=0&LVOrder=D" '&nbsp;note01.txt'
for hostile in "?sNode=%2F..&Exp=Y" "?sNode=%2FLetters%2Fescape&Exp=Y" "?Node=%2F..%2F..%2F" \
  "?sNode=%2FLetters%2F..%2F..&Exp=Y" "?sNode=%2FLetters%00x&Exp=Y" "?sNode=Letters&Exp=Y" \
  "?sNode=%2FLetters%2F%2Fescape&Exp=Y" "?sNode=%2F%2Fetc&Exp=Y"; do
  expect "$hostile" '&nbsp;browse<'
  refuse "$hostile" 'secret' 'outside'
done
status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$browser/images/tv_plus.gif")
[[ $status == 200 ]] || fail "file_browser answered $status for its tree lines"
kill "$browser_pid"
wait "$browser_pid" || true
browser_pid=

# A consumer that adds the source tree with add_subdirectory gets only the libraries: no lookup
# of the host's, the tests' or the benchmarks' packages, and no -Werror in its build.
step "print_calendar through add_subdirectory"
mkdir -p "$work/sub"
cat >"$work/sub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
add_subdirectory("$source_dir" halvex)
add_executable(print_calendar "$source_dir/examples/print_calendar/print_calendar.cpp")
target_link_libraries(print_calendar PRIVATE Halvex::month)
CMAKE
cmake -S "$work/sub" -B "$work/sub/build" -G Ninja >/dev/null
cmake --build "$work/sub/build" -j "$jobs" >/dev/null
if grep -E '^(MICROHTTPD|GTest|benchmark)' "$work/sub/build/CMakeCache.txt"; then
  fail "add_subdirectory looked for a package only the host, tests or benchmarks need"
fi
grep -q -- -Werror "$work/sub/build/build.ninja" && fail "-Werror reached the consumer's build"
[[ ! -e $work/sub/build/halvex/host ]] || fail "add_subdirectory built the host"
"$work/sub/build/print_calendar" 2024-02-15 | cmp -s - "$work/calendar.cmake.html" ||
  fail "print_calendar through add_subdirectory writes another calendar"

step "installed hxhost"
"$prefix/bin/hxhost" --version | grep -qx "hxhost 0.3.0" || fail "hxhost --version is not 'hxhost 0.3.0'"
cp -a "$prefix" "$work/moved" # the defaults follow the program, wherever the tree lands
"$work/moved/bin/hxhost" --port 0 --pages "$work/cmake/hello_pages/libhello_pages.so" \
  >"$work/host.out" 2>&1 &
host_pid=$!
for _ in $(seq 50); do
  grep -q 'serving' "$work/host.out" && break
  sleep 0.1
done
port=$(sed -n 's/.*serving http:\/\/127.0.0.1:\([0-9]*\)\/.*/\1/p' "$work/host.out")
[[ -n $port ]] || fail "the installed hxhost did not start: $(cat "$work/host.out")"
grep -q "site $work/moved/share/halvex" "$work/host.out" || fail "hxhost's site is not the moved one"
for path in / /treeview /listview /monthview /images/tv_plus.gif /style.css; do
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$path")
  [[ $status == 200 ]] || fail "the installed hxhost answered $status for $path"
done
# The example's page, a form that keeps a name in a cookie beside a calendar, and its JSON twin.
curl -s -c "$work/cookies" "http://127.0.0.1:$port/hello" >"$work/hello.html"
grep -q '<h1>Hello</h1>' "$work/hello.html" || fail "hello_pages' /hello: $(head -c 300 "$work/hello.html")"
grep -q 'MV=' "$work/hello.html" || fail "hello_pages' /hello shows no calendar"
token=$(sed -n 's/.*name="hx_token" value="\([^"]*\)".*/\1/p' "$work/hello.html")
curl -s -o /dev/null -b "$work/cookies" -c "$work/cookies" --data-urlencode "hx_token=$token" \
  --data-urlencode "name=Ann <b>\"x" "http://127.0.0.1:$port/hello"
curl -s -b "$work/cookies" "http://127.0.0.1:$port/hello/json" | grep -qF '{"greeting":"Hello, Annbx"}' ||
  fail "hello_pages kept no name from its form"
kill "$host_pid"
wait "$host_pid" || true
host_pid=

# The pkg-config build of the example serves the same pages (alone: both register /hello).
"$work/moved/bin/hxhost" --port 0 --pages "$work/pkg/hello_pages/libhello_pages.so" \
  >"$work/host.out" 2>&1 &
host_pid=$!
for _ in $(seq 50); do
  grep -q 'serving' "$work/host.out" && break
  sleep 0.1
done
port=$(sed -n 's/.*serving http:\/\/127.0.0.1:\([0-9]*\)\/.*/\1/p' "$work/host.out")
[[ -n $port ]] || fail "hxhost did not start with the pkg-config build of hello_pages: $(cat "$work/host.out")"
curl -s "http://127.0.0.1:$port/hello/json" | grep -qF '{"greeting":"Hello"}' ||
  fail "the pkg-config build of hello_pages does not answer /hello/json"
kill "$host_pid"
wait "$host_pid" || true
host_pid=
echo "check-install: all passed"
