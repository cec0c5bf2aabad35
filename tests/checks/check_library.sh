#!/usr/bin/env bash
# A control library stands alone: it needs no other library of ours, exports its class table,
# and keeps the frame's code private.
set -euo pipefail
library=$1
status=0
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -E '^libhx' <<<"$needed"; then
  echo "$library needs another library of ours"; status=1
fi
exported=$(nm -DC --defined-only "$library")
grep -q ' hx_class_table$' <<<"$exported" || { echo "$library exports no hx_class_table"; status=1; }
if grep -E 'hx::frame::|hx::detail::' <<<"$exported"; then
  echo "$library exports private frame symbols"; status=1
fi
[ $status -eq 0 ] && echo "$library: stands alone"
exit $status
