#!/usr/bin/env bash
# Usage: scripts/test-sessions/as-session-user.sh COMMAND [ARGUMENT...]
#
# Runs COMMAND as the user of the Wayland test session (SV_SESSION_USER, with SV_SESSION_HOME as
# its home), as a program of the desktop runs; as it is when the script runs as that user.
set -euo pipefail
if [[ -z ${SV_SESSION_USER:-} || $(id -un) == "$SV_SESSION_USER" ]]; then
  exec "$@"
fi
exec setpriv "--reuid=$SV_SESSION_USER" "--regid=$SV_SESSION_USER" --init-groups \
  env "HOME=$SV_SESSION_HOME" "$@"
