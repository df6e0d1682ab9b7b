#!/usr/bin/env bash
# Sets up, builds and starts Skelvane. Arguments pass through (--log=PATH, --rgx=PATH);
# with none it opens the bundled example log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
sanitize=${SKELVANE_SANITIZE:-}
build=${SKELVANE_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
if [ $# -eq 0 ]; then
    set -- "--log=$root/examples/example.log"
fi
exec "$build/bin/skelvane" "$@"
