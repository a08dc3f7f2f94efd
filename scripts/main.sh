#!/usr/bin/env bash
# Builds the plug-in and the stand-in host, then runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/host/standin --plugins build/default/plugins --prefs build/default/standin-prefs.json "$@"
