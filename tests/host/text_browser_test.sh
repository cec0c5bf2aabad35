#!/usr/bin/env bash
# The demo's tree and calendar pages in a text browser, the classic markup (AccessibleMarkup on
# and off) and the modern one: `lynx -dump` lists no "Hidden links" (a link whose content shows
# nothing); in the accessible markup each tree toggle's link text is its name: the toggle's
# aria-label where the link holds an image alone, the node's text where the text is the toggle;
# in the modern markup every toggle and month link is listed with its name as its text. Exit 77
# (skipped) only where lynx is missing.
# Usage: text_browser_test.sh HXHOST WITH_LIST (1 when the ListView library is built)
set -u
host=$1
with_list=$2
if ! command -v lynx >/dev/null 2>&1; then
  echo "SKIP: lynx is not installed (Debian's lynx package; tools/install-deps.sh installs it)"
  exit 77
fi
folder=$(mktemp -d /tmp/hx-text-browser-XXXXXX)
host_pid=
stop() {
  [[ -n $host_pid ]] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT

"$host" --port 0 --today 2024-02-15 >"$folder/out" 2>"$folder/err" &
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

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
browse() { timeout 30 lynx -dump -width=1024 -assume_charset=utf-8 -display_charset=utf-8 "$@"; }
decode() { sed 's/&quot;/"/g; s/&#39;/'"'"'/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'; }

# Every toggle of the tree in a page's markup, one a line: "image" or "text" (what the link
# holds), the address, the name.
toggles() {
  grep -o 'aria-expanded="[a-z]*" aria-label="[^"]*" \(NAME="[^"]*"\)\? HREF="[^"]*" >\(<IMG\|&nbsp;\)' "$1" |
    sed 's|.*aria-label="\([^"]*\)" .*HREF="\([^"]*\)" >\(.*\)|\3\t\2\t\1|; s|^<IMG|image|; s|^&nbsp;|text|'
}

# Whether the inline dump holds the link to the address with exactly this text (the link ends
# where the line does, at a space or at the next link).
shows_link() {
  awk -v link="[$2]$3" '{
    at = index($0, link)
    if (at) { next_char = substr($0, at + length(link), 1); if (next_char ~ /^( |\[|)$/) found = 1 }
  } END { exit !found }' "$1"
}

pages=(treeview "treeview?lines=0" "treeview?style=1" "treeview?style=0" "treeview?style=4"
  "treeview?sNode=c-users&Exp=Y&Node=computer&scroll=1" "treeview?style=3&lines=0&sNode=net&Exp=Y"
  monthview "monthview?range=1&MV=12/20/2026" "monthview?today=0&labels=1&first=8"
  "day?MV=2/29/2024")
[[ $with_list == 1 ]] && pages+=(folders "folders?sNode=review&Exp=Y&style=1" "folders?style=0&sNode=review&Exp=Y")
named=0
for page in "${pages[@]}"; do
  for a11y in 1 0; do
    target="$base$page$([[ $page == *\?* ]] && echo "&" || echo "?")a11y=$a11y&markup=classic"
    browse -source "$target" >"$folder/page.html" || fail "$target: lynx could not fetch it"
    browse "$target" >"$folder/dump.txt"
    if grep -q "Hidden links" "$folder/dump.txt"; then
      fail "$target: lynx lists hidden links"
      sed -n '/Hidden links/,$p' "$folder/dump.txt"
    fi
    [[ $a11y == 1 ]] || continue
    browse -list_inline "$target" >"$folder/inline.txt"
    while IFS=$'\t' read -r holds href name; do
      name=$(decode <<<"$name")
      address=$base$(decode <<<"$href")
      # A text toggle shows the node's text after its &nbsp;; the name puts the open or close
      # word before the text.
      [[ $holds == text ]] && name=" ${name#* }"
      if shows_link "$folder/inline.txt" "$address" "$name"; then
        named=$((named + 1))
      else
        fail "$target: the toggle to $address does not read \"$name\""
        grep -F "[$address]" "$folder/inline.txt"
      fi
    done < <(toggles "$folder/page.html")
  done
done
((named > 0)) || fail "no toggle found to check"
echo "$named toggles read as their names"

# The modern markup, the demo's default: every tree toggle (a link with aria-expanded) and every
# month link of the calendar, one a line: the address and the name (the link's text, or its
# picture's ALT where it holds a picture alone; a month link's name is its hx-name text).
modern_links() {
  perl -ne '
    while (/<a\b([^>]*\baria-expanded="[a-z]*"[^>]*)>(.*?)<\/a>/g) {
      my ($attributes, $content) = ($1, $2);
      my ($href) = $attributes =~ /href="([^"]*)"/;
      my ($alt) = $content =~ /^<img [^>]*alt="([^"]*)"[^>]*>$/;
      (my $text = $content) =~ s/<[^>]*>//g;
      print "$href\t", (defined $alt ? $alt : $text), "\n";
    }
    while (/<a class="hx-(?:previous|next)" href="([^"]*)">.*?<span class="hx-name">([^<]*)<\/span><\/a>/g) {
      print "$1\t$2\n";
    }' "$1"
}

modern_pages=(treeview "treeview?style=0" "treeview?style=1" "treeview?style=4&lines=0"
  "treeview?sNode=c-users&Exp=Y&Node=computer&scroll=1" monthview
  "monthview?range=1&MV=12/20/2026" "monthview?today=0&labels=1&first=8" "day?MV=2/29/2024")
[[ $with_list == 1 ]] && modern_pages+=(folders "folders?sNode=review&Exp=Y&style=1")
modern_named=0
for page in "${modern_pages[@]}"; do
  target=$base$page
  browse -source "$target" >"$folder/page.html" || fail "$target: lynx could not fetch it"
  browse "$target" >"$folder/dump.txt"
  if grep -q "Hidden links" "$folder/dump.txt"; then
    fail "$target: lynx lists hidden links"
    sed -n '/Hidden links/,$p' "$folder/dump.txt"
  fi
  browse -list_inline "$target" >"$folder/inline.txt"
  found=0
  while IFS=$'\t' read -r href name; do
    name=$(decode <<<"$name")
    address=$base$(decode <<<"$href")
    found=$((found + 1))
    # The month links show their arrow (a sign lynx prints) before the name.
    if grep -qF "[$address]$name" "$folder/inline.txt" ||
      grep -qF "[$address]"$'\u2039'"$name" "$folder/inline.txt" ||
      grep -qF "[$address]"$'\u203a'"$name" "$folder/inline.txt"; then
      modern_named=$((modern_named + 1))
    else
      fail "$target: the link to $address does not read \"$name\""
      grep -F "[$address]" "$folder/inline.txt"
    fi
  done < <(modern_links "$folder/page.html")
  ((found > 0)) || fail "$target: no toggle or month link in the modern markup"
done
echo "$modern_named toggles and month links of the modern markup read as their names"
((failures == 0)) || exit 1
echo "no hidden links in ${#pages[@]} pages, both markups, nor in ${#modern_pages[@]} modern ones"
