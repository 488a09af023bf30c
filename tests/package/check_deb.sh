#!/usr/bin/env bash
# Checks the Debian packages in packages/ (made by scripts/package): their metadata and
# dependencies, then installs them into a throw-away root with `dpkg --root` (no container, no
# chroot: the installed program runs on this machine's libraries) and starts the installed kavel.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "check_deb: FAIL: $*" >&2; exit 1; }
shopt -s nullglob
app=(packages/kavel_*.deb)
devserver=(packages/kavel-devserver_*.deb)
[ ${#app[@]} -eq 1 ] && [ ${#devserver[@]} -eq 1 ] || fail "expected one kavel and one kavel-devserver package in packages/"

# Dependencies come from the libraries the executables link (shlibdeps) plus the plugins.
depends=$(dpkg-deb -f "${app[0]}" Depends)
for needed in libqt6widgets6 libqt6network6 libsecret-1-0 libatspi2.0-0 qt6-qpa-plugins libqt6svg6 libqt6sql6-sqlite; do
  [[ "$depends" == *"$needed"* ]] || fail "kavel does not depend on $needed: $depends"
done
[[ "$(dpkg-deb -f "${devserver[0]}" Depends)" == *libqt6httpserver6* ]] || fail "kavel-devserver misses its Qt HTTP server"
dpkg-deb -c "${app[0]}" | grep -q "kavel-devserver" && fail "the development backend is inside the kavel package"
# Every dependency can be satisfied from this machine's Debian archive.
apt-get install --simulate -q "./${app[0]}" "./${devserver[0]}" >/dev/null || fail "apt cannot install the packages"

root=$(mktemp -d)
home=$(mktemp -d)
kavel=""
cleanup() {
  [ -z "$kavel" ] || kill "$kavel" 2>/dev/null || true
  rm -rf "$root" "$home"
}
trap cleanup EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The dependencies are this machine's own libraries, which the root does not hold.
dpkg --root="$root" --force-depends --log=/dev/null -i "${app[0]}" "${devserver[0]}" >/dev/null 2>&1 \
  || fail "dpkg cannot unpack the packages"

for file in usr/bin/kavel usr/bin/kavel-devserver usr/share/kavel/.env \
  usr/share/applications/app.kavel.Kavel.desktop usr/share/metainfo/app.kavel.Kavel.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/app.kavel.Kavel.svg; do
  [ -s "$root/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/app.kavel.Kavel.png"
  dimensions=$(python3 -c 'import struct, sys; print("%dx%d" % struct.unpack(">II", open(sys.argv[1], "rb").read()[16:24]))' "$png")
  [ "$dimensions" = "${size}x${size}" ] || fail "no ${size}px icon"
done
desktop-file-validate "$root/usr/share/applications/app.kavel.Kavel.desktop" || fail "desktop entry"
grep -q "^MimeType=.*x-scheme-handler/com.googleusercontent.apps." "$root/usr/share/applications/app.kavel.Kavel.desktop" \
  || fail "the desktop entry does not claim the Google callback scheme"
appstreamcli validate --no-net "$root/usr/share/metainfo/app.kavel.Kavel.metainfo.xml" >/dev/null || fail "metainfo"

"$root/usr/bin/kavel" --version | grep -q "^Kavel " || fail "kavel --version"

# Started with no sign-in values of its own, from an empty directory, the installed kavel reads
# them from its data directory and runs until it is stopped.
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home
unset SUPABASE_URL SUPABASE_ANON_KEY GOOGLE_CLIENT_ID GOOGLE_REVERSED_CLIENT_ID
(cd "$home" && QT_QPA_PLATFORM=offscreen exec "$root/usr/bin/kavel" 2>"$home/kavel.log") &
kavel=$!
for _ in $(seq 100); do
  grep -q "\[AppDelegate\] Launch:" "$home/kavel.log" && break
  kill -0 "$kavel" 2>/dev/null || break
  sleep 0.1
done
grep -q "\[AppDelegate\] Launch:" "$home/kavel.log" || { cat "$home/kavel.log" >&2; fail "the installed kavel did not start"; }
kill "$kavel"
wait "$kavel" || fail "the installed kavel did not stop cleanly"
kavel=""
echo "check_deb: packages install into a throw-away root and the installed kavel runs"
