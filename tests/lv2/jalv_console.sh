#!/usr/bin/env bash
# The bundle in jalv, headless, on a dummy JACK server of its own: the
# console (line-buffered, so that its answers can be awaited) lists the 74
# controls (and the parameters' properties) and the 32 presets, sets controls by symbol and by port index, and
# takes a preset.
#   jalv_console.sh BUNDLES-FOLDER
set -uo pipefail
export LV2_PATH=$(cd "$1" && pwd)
work=$(mktemp -d)
server=varnoxel-jalv-$$
export JACK_DEFAULT_SERVER=$server
jackd_pid= jalv_pid=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 60 s for a line matching $1 in jalv's output (after line $2).
await() {
  local pattern=$1 after=${2:-0}
  for _ in $(seq 600); do
    tail -n +"$((after + 1))" "$work/out" | grep -qE "$pattern" && return 0
    sleep 0.1
  done
  echo "jalv_console: no line matching '$pattern' within 60 s" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
}
lines() { wc -l <"$work/out"; }

# JACK keeps a few servers per user at a time, and other programs of the
# user may hold them: the server is started again until one is free (up to
# 120 s).
for _ in $(seq 240); do
  jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  for _ in $(seq 20); do
    jack_lsp >/dev/null 2>&1 && break 2
    kill -0 "$jackd_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; jackd_pid=
  sleep 0.4
done
[ -n "$jackd_pid" ] || { echo "jalv_console: no dummy JACK server started within 120 s:" >&2; cat "$work/jackd.log" >&2; exit 1; }

mkfifo "$work/in"
stdbuf -oL jalv -n "varnoxel-$$" https://varnoxel.org/lv2/organ <"$work/in" >"$work/out" 2>"$work/err" &
jalv_pid=$!
exec 3>"$work/in"
await '^MIDI buffers'
await '^tune = '

at=$(lines); echo controls >&3; await '^tune = ' "$at"
controls=$(tail -n +"$((at + 1))" "$work/out" | grep -cE '^(> )?[a-z0-9_]+ = -?[0-9.]+$')
# The 74 control ports, then the 74 parameters again as the plug-in's
# properties (the organ's own values, as its notify port reports them).
[ "$controls" = 148 ] || { echo "jalv_console: $controls controls listed, not 74 ports and 74 properties" >&2; exit 1; }

at=$(lines); echo "set upper_s1 4" >&3; echo "set 6 2.5" >&3; echo controls >&3
await '^tune = ' "$at"
tail -n +"$((at + 1))" "$work/out" | grep -q 'upper_s1 = 4.000000' || { echo "jalv_console: set by symbol not shown" >&2; exit 1; }
tail -n +"$((at + 1))" "$work/out" | grep -q 'upper_s3 = 2.500000' || { echo "jalv_console: set by index not shown" >&2; exit 1; }

at=$(lines); echo presets >&3; await 'preset-32 \(32 ScratchPad\)' "$at"; await 'preset-01 \(01 Falcon\)' "$at"
presets=$(tail -n +"$((at + 1))" "$work/out" | grep -cE 'organ#preset-[0-9]{2} \([0-9]{2} ')
[ "$presets" = 32 ] || { echo "jalv_console: $presets presets listed, not 32" >&2; exit 1; }

# A preset by its URI sets its ports: 05 BigBite has the upper S3 at 7, H2 at 5.
echo "preset https://varnoxel.org/lv2/organ#preset-05" >&3
at=$(lines); echo controls >&3; await '^tune = ' "$at"
shown=$(tail -n +"$((at + 1))" "$work/out")
echo "$shown" | grep -q 'upper_s3 = 7.000000' && echo "$shown" | grep -q 'upper_h2 = 5.000000' ||
  { echo "jalv_console: the preset's port values are not shown" >&2; echo "$shown" >&2; exit 1; }
kill -0 "$jalv_pid" || { echo "jalv_console: jalv ended" >&2; exit 1; }
echo "jalv_console: 74 controls and their properties, set by symbol and index, 32 presets, a preset's port values"
