#!/usr/bin/env bash
# The committed images are what tools/make_images.cpp draws: the tool and the files never drift.
#   check_images.sh HX_MAKE_IMAGES COMMITTED_FOLDER
set -euo pipefail
tool=$1
committed=$2
drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
"$tool" "$drawn"
if ! diff -r "$committed" "$drawn"; then
  echo "site/images differs from what hx_make_images draws; redraw with: hx_make_images site/images"
  exit 1
fi
echo "$(ls "$drawn" | wc -l) images match"
