#!/usr/bin/env bash
# The Nu HTML checker (vnu.jar from the pinned vnu-jar npm package, run on the system's Java) on
# every demo page in the modern markup, as a running hxhost serves it, and on the theme's style
# sheet: no error. Nothing is downloaded: the jar is the one npm installed, and java is Debian's.
# Usage: html_check.sh HXHOST VNU_JAR THEME_CSS DATA_FOLDER [PACKAGES_DB]
# (the Documents page browses the folder, the Packages page reads the database)
set -u
host=$1
jar=$2
theme=$3
data=$4
packages=${5:-}
database=()
[[ -n $packages ]] && database=(--database "packages=sqlite:$packages")
[[ -f $jar ]] || {
  echo "FAIL: no $jar: run \`npm ci --prefix tests/browser\` (tools/install-deps.sh does it)"
  exit 1
}
command -v java >/dev/null || {
  echo "FAIL: no java (Debian's default-jre-headless; tools/install-deps.sh installs it)"
  exit 1
}
folder=$(mktemp -d /tmp/hx-html-check-XXXXXX)
host_pid=
stop() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT

"$host" --port 0 --today 2024-02-15 --data "$data" "${database[@]}" >"$folder/out" \
  2>"$folder/err" &
host_pid=$!
base=
for _ in $(seq 100); do
  base=$(sed -n 's|^hxhost: serving \(http://127.0.0.1:[0-9]*/\) .*|\1|p' "$folder/out")
  [[ -n $base ]] && break
  sleep 0.1
done
[[ -n $base ]] || {
  echo "FAIL: hxhost did not start"
  cat "$folder/err"
  exit 1
}

# Every page and each view and style that writes markup of its own.
pages=("" treeview "treeview?style=0" "treeview?style=1&lines=0" "treeview?style=2&single=1"
  "treeview?style=4&sNode=c-users&Exp=Y&Node=computer&scroll=1&class=1"
  "treeview?style=6&lines=0&class=2&sNode=fav&Exp=Y" listview "listview?view=0"
  "listview?view=1" "listview?view=2&grid=1" "listview?view=3&picture=1&grid=1&headers=1"
  "listview?view=0&folder=c-users-anna-pictures&wrap=0"
  "listview?many=1&LVSort=1&LVOrder=D&LVPage=2" monthview "monthview?scheme=1&labels=1&wide=1"
  "monthview?scheme=2&range=1&first=8&MV=12/20/2026" "monthview?scheme=3&today=0&first=7"
  "day?MV=2/29/2024" day folders "folders?style=4&sNode=review&Exp=Y&LVSort=2&LVPage=2"
  "folders?style=0&single=1&MV=6/28/2019" booking docs "docs?sNode=%2Fscreenshots&Exp=Y&LVSort=1"
  "docs?view=mainpage.md")
[[ -n $packages ]] && pages+=(packages "packages?sNode=games&LVSort=2&LVOrder=D&LVPage=3"
  "packages?package=bash")
files=()
for i in "${!pages[@]}"; do
  file=$folder/page$i.html
  if ! curl -sf "$base${pages[$i]}" -o "$file"; then
    echo "FAIL: /${pages[$i]} did not answer"
    exit 1
  fi
  echo "$i /${pages[$i]}" >>"$folder/names"
  files+=("$file")
done

failures=0
if ! java -jar "$jar" --errors-only "${files[@]}" >"$folder/html.txt" 2>&1; then
  echo "FAIL: the checker finds errors in the modern markup (page numbers as listed below):"
  cat "$folder/names" "$folder/html.txt"
  failures=1
fi
if ! java -jar "$jar" --errors-only --css "$theme" >"$folder/css.txt" 2>&1; then
  echo "FAIL: the checker finds errors in $theme:"
  cat "$folder/css.txt"
  failures=1
fi
((failures == 0)) || exit 1
echo "no error in ${#pages[@]} pages of the modern markup nor in the theme"
