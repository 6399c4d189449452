#!/usr/bin/env bash
# Renders every scenario of fixtures/scenarios.txt with the host tool and
# compares the hash of the raw output with golden/host_renders.txt; with
# VARNOXEL_REGENERATE_GOLDEN set it rewrites that file instead.
#   host_renders.sh TOOL PLUGIN
set -euo pipefail
tool=$1
plugin=$2
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures
golden=$here/golden/host_renders.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

: >"$work/hashes.txt"
while read -r name midi config options; do
  case "$name" in '' | '#'*) continue ;; esac
  args=(render "$plugin" --midi "$fixtures/$midi" --out "$work/$name.wav" --raw "$work/$name.raw" --tail 1)
  [ "$config" = - ] || args+=(--config "$fixtures/$config")
  # shellcheck disable=SC2206
  args+=($options)
  "$tool" "${args[@]}" >/dev/null
  echo "$name $(sha256sum <"$work/$name.raw" | cut -c1-16)" >>"$work/hashes.txt"
done <"$fixtures/scenarios.txt"

if [ -n "${VARNOXEL_REGENERATE_GOLDEN:-}" ]; then
  cp "$work/hashes.txt" "$golden"
  echo "host_renders: regenerated $golden"
  exit 0
fi
diff -u "$golden" "$work/hashes.txt"
