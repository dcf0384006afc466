#!/usr/bin/env bash
# Sets up the machine, builds, and starts kivo on the bundled demo lab
# (or on the package given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
package="${1:-$PWD/build/examples/demo.lwz}"
exec build/kivo/kivo "$package"
