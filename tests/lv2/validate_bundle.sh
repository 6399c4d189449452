#!/usr/bin/env bash
# lv2_validate (sord_validate against the LV2 specifications) finds no error
# in the bundle, and lv2info and the host tool's info list its 74 controls
# and 32 presets.
#   validate_bundle.sh BUNDLE HOST-TOOL
set -euo pipefail
bundle=$(cd "$1" && pwd)
out=$(lv2_validate "$bundle"/*.ttl 2>&1)
echo "$out" | tail -1
echo "$out" | grep -q "^Found 0 errors" || { echo "$out" >&2; exit 1; }
info=$(LV2_PATH="$(dirname "$bundle")" lv2info https://varnoxel.org/lv2/organ)
controls=$(echo "$info" | grep -c "http://lv2plug.in/ns/lv2core#ControlPort")
presets=$(echo "$info" | sed -n '/Presets:/,/^$/p' | grep -cE "^[[:space:]]+[0-9][0-9] ")
echo "lv2info: $controls controls, $presets presets"
[ "$controls" = 74 ] && [ "$presets" = 32 ] || exit 1
own=$("$2" info "$bundle")
echo "$own" | grep -qx 'controls: 74' && echo "$own" | grep -qx 'presets: 32' &&
  echo "$own" | grep -qx 'program 31: "32 ScratchPad" https://varnoxel.org/lv2/organ#preset-32' ||
  { echo "varnoxel-host info: not the 74 controls and 32 presets:" >&2; echo "$own" | head -20 >&2; exit 1; }
echo "varnoxel-host info: 74 controls, 32 presets"
