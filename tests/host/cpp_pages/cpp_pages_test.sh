#!/usr/bin/env bash
# C++ pages from page libraries (hxhost --pages), driven from outside with curl and lynx: served
# beside a Lua page of the site, a form posted with its token keeps its note in a cookie, outside
# input reaches the markup encoded, failing pages get the site's error page, and the access log,
# the metrics and the page cache see them as they see Lua pages; a page that holds its thread
# does not keep the drain from ending the process. At start, a library built
# against another version, a file that is no page library and a path a Lua script has are each
# refused with a message naming them. Exit 77 (skipped) only where lynx is missing.
# Usage: cpp_pages_test.sh HXHOST TEST_PAGES OTHER_VERSION_PAGES DEMO_PAGES CONTROL_LIBRARY
set -u
host=$1
pages=$2
other=$3
demo=$4
control=$5
if ! command -v lynx >/dev/null 2>&1; then
  echo "SKIP: lynx is not installed (Debian's lynx package; tools/install-deps.sh installs it)"
  exit 77
fi
folder=$(mktemp -d /tmp/hx-cpp-pages-XXXXXX)
host_pid=
stop() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$folder/site"
echo 'Response.Write("lua page")' >"$folder/site/hello.lua"
echo 'Response.Write("the site error page")' >"$folder/site/_500.lua"

"$host" --port 0 --site "$folder/site" --pages "$pages" --pages "$demo" --today 2024-02-15 \
  --access-log "$folder/access.log" --metrics-path /metrics >"$folder/out" 2>"$folder/err" &
host_pid=$!
base=
for _ in $(seq 100); do
  base=$(sed -n 's|^hxhost: serving \(http://127.0.0.1:[0-9]*\)/ .*|\1|p' "$folder/out")
  [[ -n $base ]] && break
  sleep 0.1
done
[[ -n $base ]] || {
  echo "FAIL: hxhost did not start"
  cat "$folder/err"
  exit 1
}
grep -q "pages from $pages: /cpp/form " "$folder/err" || fail "the start-up log names no pages: $(cat "$folder/err")"

# status of a request: curl ARGS...
status() { curl -s -o "$folder/body" -w '%{http_code}' "$@"; }
body_has() { grep -qF -- "$1" "$folder/body" || fail "$2: no '$1' in $(head -c 600 "$folder/body")"; }
body_lacks() { ! grep -qF -- "$1" "$folder/body" || fail "$2: '$1' in $(head -c 600 "$folder/body")"; }

# Beside the Lua page, and the two libraries beside each other.
for check in "/hello 200 lua page" "/native 200 native page" "/cpp/ 200 Server-side HTML controls" \
  "/cpp/treeview 200 href=\"/cpp/listview\"" "/cpp/ends 200 before" "/cpp/nothing 404 no page"; do
  read -r path expected text <<<"$check"
  [[ $(status "$base$path") == "$expected" ]] || fail "$path answered $(cat "$folder/body")"
  [[ $expected == 404 ]] || body_has "$text" "$path"
done

# The form: a GET gives the token and the browser cookie, the POST sets the note's cookie and
# redirects, and the page reads the cookie back, encoded for the markup.
jar=$folder/cookies
[[ $(status -c "$jar" "$base/cpp/form") == 200 ]] || fail "the form page answered $(cat "$folder/body")"
token=$(sed -n 's/.*name="hx_token" value="\([^"]*\)".*/\1/p' "$folder/body")
[[ -n $token ]] || fail "the form page gave no token"
note='<b>hi</b> & "you"'
code=$(curl -s -o /dev/null -D "$folder/head" -w '%{http_code}' -b "$jar" -c "$jar" \
  --data-urlencode "hx_token=$token" --data-urlencode "note=$note" "$base/cpp/form")
[[ $code == 303 ]] || fail "the POST answered $code"
grep -qi '^location: /cpp/form' "$folder/head" || fail "the POST did not redirect: $(cat "$folder/head")"
grep -qi '^set-cookie: note=%3Cb%3Ehi' "$folder/head" || fail "the POST set no note cookie: $(cat "$folder/head")"
status -b "$jar" "$base/cpp/form" >/dev/null
body_has '<b id="note">%3Cb%3Ehi%3C%2Fb%3E%20%26%20%22you%22</b>' "the note read back"
# Without its token the POST never reaches the page.
[[ $(status -b "$jar" --data "note=x" "$base/cpp/form") == 403 ]] || fail "a POST without its token was taken"

# The same form through a text browser: the note's field and button, and the note shown.
# lynx reads the jar's lasting cookies (the note's) when told to, without curl's mark of an
# HttpOnly cookie.
sed 's/^#HttpOnly_//' "$jar" >"$folder/lynx-cookies"
printf 'INCLUDE:/etc/lynx/lynx.cfg\nPERSISTENT_COOKIES:TRUE\n' >"$folder/lynx.cfg"
lynx -cfg="$folder/lynx.cfg" -dump -width=200 -accept_all_cookies \
  -cookie_file="$folder/lynx-cookies" "$base/cpp/form" >"$folder/dump" 2>&1
grep -q 'Your note: %3Cb%3Ehi' "$folder/dump" || fail "lynx shows no note: $(cat "$folder/dump")"
grep -q 'Keep' "$folder/dump" || fail "lynx shows no button: $(cat "$folder/dump")"
lynx -dump -width=200 "$base/cpp/monthview" >"$folder/dump" 2>&1
grep -q 'February 2024' "$folder/dump" || fail "lynx shows no calendar at /cpp/monthview"

# Hostile requests: encoded, refused or answered with an error page, never a crash.
marker='%22%27%3Cx%3E'
status "$base/cpp/echo?q=$marker" -A "<x>\"'" >/dev/null
body_has '&quot;&#39;&lt;x&gt;' "/cpp/echo"
body_lacks '<x>' "/cpp/echo"
status "$base/cpp/tree?key=$marker&key=a%26b&sNode=$marker&Exp=Y" >/dev/null
body_lacks '<x>' "/cpp/tree"
for check in "/cpp/fails 500" "/cpp/throws 500" "/cpp/status?s=abc 500" "/cpp/status?s=99999 500" \
  "/cpp/echo?q=%ZZ 400" "/cpp/echo?q=%C3%28 400" "/cpp/form%00 400" "/cpp/%3Cx%3E 404" \
  "/cpp/../cpp/form 400" "/cpp//form 404" "/cpp/status?s=404 404"; do
  read -r target expected <<<"$check"
  got=$(curl -s --path-as-is -o "$folder/body" -w '%{http_code}' "$base$target")
  [[ $got == "$expected" ]] || fail "$target answered $got, not $expected: $(head -c 300 "$folder/body")"
  body_lacks '<x>' "$target"
  [[ $expected == 500 ]] && body_has "the site error page" "$target"
done
curl -s -o /dev/null -X DELETE "$base/cpp/form"
kill -0 "$host_pid" 2>/dev/null || fail "hxhost died"

# The page cache keeps the page that asked; the access log and the metrics count C++ pages.
status "$base/cpp/cached" >/dev/null
first=$(cat "$folder/body")
status "$base/cpp/cached" >/dev/null
[[ $(cat "$folder/body") == "$first" ]] || fail "/cpp/cached ran again: $first, then $(cat "$folder/body")"
status "$base/metrics" >/dev/null
body_has 'page="/cpp/form",status="2xx"' "the metrics"
body_has 'page="/cpp/fails",status="5xx"' "the metrics"
sleep 1.2 # the access log is written in batches
grep -q '"POST /cpp/form HTTP/1.1" 303 ' "$folder/access.log" || fail "the access log lacks the POST: $(cat "$folder/access.log")"
kill "$host_pid"
wait "$host_pid" 2>/dev/null
host_pid=

# A C++ page has no time limit, but the drain's deadline still ends the host, naming the page.
"$host" --port 0 --site "$folder/site" --pages "$pages" --drain-delay 0 --drain-timeout 1 \
  >"$folder/out" 2>"$folder/err" &
host_pid=$!
base=
for _ in $(seq 100); do
  base=$(sed -n 's|^hxhost: serving \(http://127.0.0.1:[0-9]*\)/ .*|\1|p' "$folder/out")
  [[ -n $base ]] && break
  sleep 0.1
done
curl -s -m 40 -o /dev/null "$base/cpp/holds?mark=$folder/held" &
curl_pid=$!
for _ in $(seq 100); do
  [[ -e $folder/held ]] && break
  sleep 0.1
done
[[ -e $folder/held ]] || fail "/cpp/holds was not reached"
kill -TERM "$host_pid"
wait "$host_pid"
code=$?
host_pid=
[[ $code == 1 ]] || fail "the host held by /cpp/holds ended with $code"
grep -q 'the request for /cpp/holds still holds its thread after 1 s of drain' "$folder/err" ||
  fail "the drain did not name /cpp/holds: $(cat "$folder/err")"
wait "$curl_pid" 2>/dev/null

# Refused at start, each with a message that says why: the host serves nothing.
refused() {
  local why=$1
  shift
  "$host" --port 0 --site "$folder/site" "$@" >"$folder/out" 2>"$folder/err" &
  local pid=$!
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    fail "hxhost started with $*"
    return
  fi
  wait "$pid"
  local code=$?
  [[ $code == 1 ]] || fail "hxhost with $* ended with $code"
  grep -qF -- "$why" "$folder/err" || fail "hxhost with $* did not say '$why': $(cat "$folder/err")"
}
version=$("$host" --version | sed 's/^hxhost //')
refused "$other: built against Halvex Web Controls 0.2.9, but this host is $version" \
  --pages "$other"
refused "is no page library" --pages "$control"
refused "page library $pages: /cpp/form is a page of the site already" --pages "$pages" --pages "$pages"
echo 'Response.Write("lua native")' >"$folder/site/native.lua"
refused "page library $pages: /native is a page of the site already (a Lua script" --pages "$pages"

[[ $failures -eq 0 ]] && echo "cpp pages: all passed"
[[ $failures -eq 0 ]]
