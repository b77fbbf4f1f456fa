#!/usr/bin/env bash
# Installs what is missing, builds, and checks the agent's bundled configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
exec build/bin/sonavista --check
