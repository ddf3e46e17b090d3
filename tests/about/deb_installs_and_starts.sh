#!/usr/bin/env bash
# Builds the Debian package from a build directory, checks its fields and contents, unpacks it into
# a temporary root and starts the unpacked program offscreen, as an unprivileged user, inside a
# network namespace made for this run; the program must still be up after a few seconds. Nothing
# is pressed, so the program sends nothing.
# Usage: deb_installs_and_starts.sh BUILD_DIR VERSION          (exit 77: skipped)
set -euo pipefail
build=$1
version=$2

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps unshare; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
unshare -n true 2>/dev/null || unshare -rn true 2>/dev/null || skip "cannot make a network namespace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/quernet_*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quernet ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "Depends: $depends"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quernet ./usr/share/applications/quernet.desktop \
            ./usr/share/icons/hicolor/16x16/apps/quernet.png \
            ./usr/share/icons/hicolor/32x32/apps/quernet.png; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
if grep -Eq ' \./usr/bin/(unitsim|netlab)' <<<"$contents"; then
  fail "the package carries a test tool"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/quernet.desktop"
fi
missing=$(ldd "$root/usr/bin/quernet" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

# Up for three seconds, in a namespace of its own, as nobody when that can be arranged.
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
netns=(unshare -n)
unshare -n true 2>/dev/null || netns=(unshare -rn)
runtime="$work/runtime"
mkdir -m 700 "$runtime"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$runtime"
"${netns[@]}" "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" \
  QT_QPA_PLATFORM=offscreen bash -c '
    "$1" &
    pid=$!
    sleep 3
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"; wait "$pid" || true
      exit 0
    fi
    wait "$pid"; echo "the program ended with $? before it was closed"; exit 1
  ' up "$root/usr/bin/quernet" >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "start"; }
cat "$work/run.log"
echo "the packaged program came up and ran for 3 s${as_user:+ as nobody} in its own network namespace"
