#!/usr/bin/env bash
# Installs the build as the package does (`cmake --install`, prefix /usr, into a staging folder),
# checks that every file lands under the prefix where the desktop looks for it, and runs the
# installed programs from there: they find the application library and the assets relative to
# themselves. Usage: install_layout_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install layout: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
outside=$(cd "$stage" && find . -mindepth 1 -not -path ./usr -not -path './usr/*')
[ -z "$outside" ] || fail "written outside the prefix: $outside"

usr="$stage/usr"
id=com.corvale.Claimwright
expected=(
  bin/larkhaven bin/claimwright lib/claimwright/app.so
  lib/claimwright/assets/packages/corvale_ocr/assets/eng.traineddata
  lib/claimwright/assets/packages/corvale_core/fonts/PublicSans-Regular.ttf
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/claimwright.1.gz share/man/man1/larkhaven.1.gz
  share/doc/claimwright/copyright share/doc/claimwright/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
for file in "${expected[@]}"; do [ -s "$usr/$file" ] || fail "missing $file"; done
[ -x "$usr/bin/larkhaven" ] && [ -x "$usr/bin/claimwright" ] || fail "programs are not executable"
# Libraries are loaded, not run.
[ "$(stat -c %a "$usr/lib/claimwright/app.so")" = 644 ] || fail "app.so is not 0644"
# The Noto faces are the font packages' files, never copies.
copies=$(find "$usr" -name 'Noto*')
[ -z "$copies" ] || fail "copies of the distribution's fonts: $copies"

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >/dev/null || fail "AppStream metainfo"

# Run from an unrelated folder, found through PATH as a user starts them.
work=$(mktemp -d -p "$stage")
cd "$work"
export PATH="$usr/bin:$PATH" XDG_DATA_HOME="$work/data" DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=offscreen
summary=$(claimwright sample | claimwright summary -)
[[ $summary == *'"totalText":"$1,033.92"'* ]] || fail "claimwright summary: $summary"
# The PDF report needs the installed fonts; reading it back needs the PDF engine.
claimwright sample >report.json
claimwright pdf report.json -o report.pdf || fail "claimwright pdf"
read=$(claimwright read report.pdf 2>/dev/null)
[[ $read == *'"added":1'* ]] || fail "claimwright read: $read"
errors=$(LARKHAVEN_EXIT_AFTER_FIRST_FRAME=1 timeout 30 larkhaven 2>&1 >/dev/null) || fail "larkhaven: $errors"
[[ $errors != *larkhaven:* ]] || fail "larkhaven: $errors"
echo "install layout: all files under the prefix; installed programs ran"
