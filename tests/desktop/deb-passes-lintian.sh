#!/usr/bin/env bash
# Builds the Debian package from a build directory and checks it as Debian would: lintian with no
# error and no warning (every program needs its manual page, every page must render), and
# appstreamcli on the unpacked tree (the metadata names a desktop entry that the package holds).
# Usage: deb-passes-lintian.sh BUILD_DIR          (exit 77: skipped)
set -euo pipefail
build=$1

skip() {
  echo "SKIPPED: $*"
  [ "${CI:-}" != true ] || exit 1
  exit 77
}
for tool in cpack dpkg-deb lintian appstreamcli; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/quernet_*.deb)

status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || echo "FAILED: lintian"

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net --explain "$work/root" || { echo "FAILED: appstreamcli"; status=1; }
exit "$status"
