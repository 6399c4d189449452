#!/usr/bin/env bash
# The hand-over against its reference: the seeded random host-call
# sequences FIRST .. FIRST+COUNT-1 on the plug-in and on the reference build
# (every setter's engine work inside the call) must give the same hash for
# every seed.
#   differential.sh TOOL PLUGIN REFERENCE FIRST COUNT [CONFIG-FILE]
set -euo pipefail
tool=$1 plugin=$2 reference=$3 first=$4 count=$5
config=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$plugin" "$first" "$count" $config >"$work/plugin.txt"
"$tool" "$reference" "$first" "$count" $config >"$work/reference.txt"
if ! cmp -s "$work/plugin.txt" "$work/reference.txt"; then
  diff "$work/plugin.txt" "$work/reference.txt" >"$work/diff.txt" || true
  differing=$(grep -c '^<' "$work/diff.txt" || true)
  seed=$(sed -n 's/^< \([0-9]*\) .*/\1/p' "$work/diff.txt" | head -n 1)
  echo "differential: $differing of $count sequences differ from the reference; the first is seed $seed" >&2
  echo "  again: $tool $plugin $seed 1 $config" >&2
  exit 1
fi
echo "differential: $count sequences from seed $first sound as with every setter at its call${config:+ ($(basename "$config"))}"
