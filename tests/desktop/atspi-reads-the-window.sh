#!/usr/bin/env bash
# A screen reader's view of the window: the program runs on a simulated LAN (its own network
# namespaces), under a virtual X server with the accessibility bus; read-window.py presses "Find"
# through the bus, reads the unit list, opens line 0 and reads the selected unit's fields by name.
# Usage: atspi-reads-the-window.sh BUILD_DIR          (exit 77: skipped)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
netlab=$here/../../tools/netlab/netlab

skip() {
  echo "SKIPPED: $*"
  # CI runs as root on a machine that has all of it: there a skip hides a failure.
  [ "${CI:-}" != true ] || exit 1
  exit 77
}

for tool in Xvfb dbus-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
"$netlab" --check >/dev/null 2>&1 || skip "no network namespace can be made"

exec "$netlab" --unitsim "$build/tools/unitsim/unitsim" --typical -- \
  "$here/atspi-session.sh" "$build/app/quernet" "$here/read-window.py"
