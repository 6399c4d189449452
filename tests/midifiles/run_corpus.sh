#!/usr/bin/env bash
# Renders every case of cases.txt with the tool and compares its exit
# status, standard output, standard error and a hash of the raw samples
# with expected/NAME.txt byte for byte (line ends included); with
# VARNOXEL_REGENERATE_GOLDEN set it rewrites those files instead.
#   run_corpus.sh TOOL PLUGIN [RUNNER...]
# RUNNER, when given, runs the tool (wine for a Windows build).
set -uo pipefail
# The renders run in a folder of their own, so that the summaries name
# their files the same way everywhere.
tool=$(realpath "$1")
plugin=$(realpath "$2")
shift 2
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_corpus.py" "$work" || exit 1

failed=0
cd "$work" || exit 1
while read -r name midi options; do
  case "$name" in '' | '#'*) continue ;; esac
  # shellcheck disable=SC2086
  "${runner[@]}" "$tool" render "$plugin" --midi "$midi" --out "$name.wav" --raw "$name.raw" --tail 0.5 \
    $options >"$name.out" 2>"$name.err"
  status=$?
  {
    echo "status $status"
    echo "--- standard output"
    cat "$name.out"
    echo "--- standard error"
    cat "$name.err"
    echo "--- raw samples"
    if [ -f "$name.raw" ]; then sha256sum <"$name.raw" | cut -c1-16; else echo none; fi
  } >"$name.txt"
  expected=$here/expected/$name.txt
  if [ -n "${VARNOXEL_REGENERATE_GOLDEN:-}" ]; then
    mkdir -p "$here/expected"
    cp "$name.txt" "$expected"
  elif ! cmp -s "$expected" "$name.txt"; then
    echo "corpus: $name differs from expected/$name.txt:" >&2
    diff -u "$expected" "$name.txt" | cat -A | head -30 >&2
    failed=1
  fi
done <"$here/cases.txt"
[ -z "${VARNOXEL_REGENERATE_GOLDEN:-}" ] || echo "corpus: regenerated $here/expected"
exit $failed
