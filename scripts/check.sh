#!/usr/bin/env bash
# The test command: set up the machine, build everything, run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then bash "$root/scripts/setup.sh"; else sudo bash "$root/scripts/setup.sh"; fi
bash "$root/build.sh"
bash "$root/test.sh"
