#!/bin/sh
# `cmake --install` of the build into a fresh prefix: the program under lib/quandrel with its
# library pages and examples, a link to it in bin, the desktop entry, the icon and the MIME type
# of project files, the web server program beside it and the headless tool in bin.
# usage: install-check.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
# What the program writes beside an example while it runs from the build folder stays there.
left="$build/app/Examples/INSTALLCHECK_Default.set"
printf '[Quandrel]\r\nAutoSave=1\r\n' > "$left"
trap 'rm -f "$left"; chmod -R u+w "$prefix"; rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install-check: $*" >&2; exit 1; }
[ -L "$prefix/bin/quandrel40" ] || fail "no link bin/quandrel40"
target=$(readlink -f "$prefix/bin/quandrel40")
[ -x "$target" ] || fail "bin/quandrel40 names no program"
dir=$(dirname "$target")
[ "$(basename "$dir")" = quandrel ] || fail "program in $dir"
[ -f "$dir/EXP_BIBO/gatter.bib" ] || fail "no library pages beside the program"
[ -x "$dir/quandrel-webserver" ] || fail "no web server beside the program"
[ -x "$prefix/bin/quandrel-cli" ] || fail "no bin/quandrel-cli"
"$prefix/bin/quandrel-cli" --help | grep -q '^usage: quandrel-cli' || fail "bin/quandrel-cli does not run"
for f in Beispiele/Ampel.prj Examples/TrafficLight.prj Exemples/Feux.prj; do
  [ -f "$dir/$f" ] || fail "no $f"
done
[ -z "$(find "$dir" -iname '*_default.set')" ] || fail "files the program wrote were installed: $(find "$dir" -iname '*_default.set')"
! readelf -S --wide "$target" | grep -q '[.]debug_info' || fail "installed program carries debug information"
share=$prefix/share
desktop=$share/applications/quandrel.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -q '^Exec=quandrel40 %f$' "$desktop" || fail "desktop entry does not start the program with a file"
grep -q '^MimeType=application/x-quandrel-project;$' "$desktop" || fail "desktop entry names no MIME type"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop entry invalid"; fi
[ -f "$share/icons/hicolor/scalable/apps/quandrel.svg" ] || fail "no icon"
mime=$share/mime/packages/quandrel.xml
[ -f "$mime" ] || fail "no MIME type"
grep -q 'type="application/x-quandrel-project"' "$mime" || fail "MIME type without its name"
grep -q 'glob pattern="\*.prj"' "$mime" || fail "MIME type without *.prj"
echo "install-check: ok"
