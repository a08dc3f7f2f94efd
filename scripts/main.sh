#!/usr/bin/env bash
# Builds the plug-in and the stand-in host, then runs the main job: the host loads the plug-in and
# imports the sample building that the build writes, showing the console and the resulting tree.
# Arguments replace the default job, e.g.  scripts/main.sh open my_model.KELVO
# "scripts/main.sh materials" imports the same building with its materials taken from the material
# file that the material library (the stand-in in the plug-in's "melange" folder) writes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake --preset default >/dev/null
cmake --build --preset default
if (($# == 0)); then
  set -- --json - import build/default/examples/sample_building.KELVO
elif (($# == 1)) && [[ $1 == materials ]]; then
  set -- --json - import build/default/examples/sample_materials.KELVO
fi
exec build/default/host/standin --plugins build/default/plugins --prefs build/default/standin-prefs.json "$@"
