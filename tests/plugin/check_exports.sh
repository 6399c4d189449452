#!/usr/bin/env bash
# The library must export exactly its two entry names and nothing of its
# runtime, so that it never interposes on a host's own symbols.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "VSTPluginMain main " ]; then
  echo "unexpected exports: $exports"
  exit 1
fi
