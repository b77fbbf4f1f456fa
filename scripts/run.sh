#!/usr/bin/env bash
# Installs what building and running need and is missing (scripts/install-deps.sh build), builds,
# and starts the agent with the bundled configuration (in build/bin/config). On a machine without
# a display it runs a short scripted demonstration on a private virtual display instead, with the
# virtual remote.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
scripts/build.sh

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec build/bin/sonavista "$@"
fi
echo "No display here: running the agent on a private virtual display with the virtual remote."
exec scripts/with-test-services.sh scripts/demo.sh
