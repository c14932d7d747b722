#!/bin/sh
# Within one folder, no two units (a header and its source) include each other's header: a pair
# that does is one unit split in two, or a dependency running both ways. Lists every such pair
# found under the source folders given (default: all but tests).
set -eu
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- bench core fuzz host idehost logwindow notifiers plugin tokenizer
status=0
for top in "$@"; do
  for dir in $(find "$top" -type d); do
    pairs=$(for f in "$dir"/*.h "$dir"/*.cpp; do
      [ -f "$f" ] || continue
      unit=$(basename "$f"); unit=${unit%.*}
      sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)\.h".*/\1/p' "$f" |
        while read -r inc; do inc=$(basename "$inc"); [ "$inc" = "$unit" ] || echo "$unit $inc"; done
    done | sort -u | awk '{ seen[$1 " " $2] = 1 } END { for (k in seen) { split(k, p, " ");
      if (p[1] < p[2] && ((p[2] " " p[1]) in seen)) print p[1] " and " p[2] } }')
    if [ -n "$pairs" ]; then
      echo "$pairs" | sed "s|^|$dir: |; s|\$| include each other's header|"
      status=1
    fi
  done
done
exit $status
