#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it as Debian and the desktop do:
# its files, its control fields, lintian, the desktop entry and AppStream validators, the manual
# pages, the programs run from the unpacked package, and that cmake --install lays out the same
# files.   check_package.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$1
work=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }

if ! bash "$src/scripts/package.sh" "$work/build" "$work/dist" > "$work/package.log" 2>&1; then
  tail -n 40 "$work/package.log"
  echo "FAIL: scripts/package.sh did not finish"
  exit 1
fi
shopt -s nullglob
debs=("$work"/dist/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected exactly one package in $work/dist, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "novarel_${version}_amd64.deb" ] || fail "package file named $(basename "$deb")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields: the libraries it links come from dpkg-shlibdeps; the PostgreSQL driver is a
# recommendation, not a must.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6core6 libsqlite3-0 libodbc2 libsodium23 libstdc++6 libc6; do
  grep -q "\b$lib\b" <<< "$depends" || fail "Depends lacks $lib: $depends"
done
grep -q vellumox <<< "$depends" && fail "Depends names the package's own library: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = "odbc-postgresql, fonts-liberation2" ] || fail "Recommends is not odbc-postgresql, fonts-liberation2"

# The files.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort > "$work/files.txt"
expected=(
  /usr/bin/novarel /usr/bin/novarel-db
  /usr/lib/x86_64-linux-gnu/novarel/libvellumox.so.0
  /usr/share/novarel/OtherSupportTemplate.rtf
  /usr/share/applications/org.novarel.Novarel.desktop
  /usr/share/metainfo/org.novarel.Novarel.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/org.novarel.Novarel.svg
  /usr/share/man/man1/novarel.1.gz /usr/share/man/man1/novarel-db.1.gz
  /usr/share/doc/novarel/copyright /usr/share/doc/novarel/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.novarel.Novarel.png")
done
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files.txt" || fail "the package lacks $f"
done
outside=$(grep -v '^/usr\(/.*\)\?$' "$work/files.txt")
[ -z "$outside" ] || fail "files outside /usr: $outside"
grep -q 'libvellumox\.so$' "$work/files.txt" && fail "the package holds the development link libvellumox.so"

rm -rf "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
for size in 16 22 24 32 48 64 128 256 512; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/org.novarel.Novarel.png
  [ -f "$png" ] || continue
  got=$(identify -format '%wx%h' "$png" 2>/dev/null)
  [ "$got" = "${size}x${size}" ] || fail "icon in ${size}x${size} is $got"
done

# Debian's own check: no error and no warning.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt"
[ $lintian_status -eq 0 ] || fail "lintian (exit $lintian_status)"
grep -q '^[EW]: ' "$work/lintian.txt" && fail "lintian reported errors or warnings"

desktop-file-validate "$root/usr/share/applications/org.novarel.Novarel.desktop" > "$work/desktop.txt" 2>&1
[ $? -eq 0 ] && [ ! -s "$work/desktop.txt" ] || { cat "$work/desktop.txt"; fail "desktop-file-validate"; }
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/org.novarel.Novarel.metainfo.xml" \
  > "$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt"; fail "appstreamcli validate"; }
grep -qx 'Exec=novarel' "$root/usr/share/applications/org.novarel.Novarel.desktop" || fail "the desktop entry does not start novarel"

for page in novarel novarel-db; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man page $page.1: $out"
done
# (Read whole before searching: with pipefail, grep -q ending first would fail the writer.)
manual=$(zcat "$root/usr/share/man/man1/novarel-db.1.gz")
grep -q 'BACKUP AND RESTORE' <<< "$manual" || fail "novarel-db.1 says nothing of backup and restore"

# The programs from the unpacked package, with the library beside them, not the build's.
for program in novarel novarel-db; do
  got=$(env -u LD_LIBRARY_PATH "$root/usr/bin/$program" --version 2>&1)
  [ "$got" = "$program $version" ] || fail "$program --version printed \"$got\""
  env -u LD_LIBRARY_PATH "$root/usr/bin/$program" --help > "$work/help.txt" 2>&1 || fail "$program --help failed"
  grep -q "^Usage:" "$work/help.txt" || fail "$program --help shows no usage"
done
loaded=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/novarel-db")
grep -qF "$root/usr/bin/../lib/x86_64-linux-gnu/novarel/libvellumox.so.0" <<< "$loaded" ||
  fail "novarel-db does not load libvellumox from beside it: $(grep vellumox <<< "$loaded")"
# The unpacked tool makes and checks a database: the private library works, not only loads.
rm -rf "$work/db"
printf 'package-check-password\n' > "$work/password"
env -u LD_LIBRARY_PATH "$root/usr/bin/novarel-db" create --folder "$work/db" --admin checker \
  --password-file "$work/password" > "$work/db.txt" 2>&1 || { cat "$work/db.txt"; fail "unpacked novarel-db create"; }
env -u LD_LIBRARY_PATH "$root/usr/bin/novarel-db" check --folder "$work/db" > "$work/db.txt" 2>&1 ||
  { cat "$work/db.txt"; fail "unpacked novarel-db check"; }

# cmake --install of the same build lays out the same files.
rm -rf "$work/staged"
DESTDIR="$work/staged" cmake --install "$work/build" > /dev/null || fail "cmake --install"
(cd "$work/staged" && find . -mindepth 1 | sed 's|^\.||' | sort) > "$work/installed.txt"
diff "$work/files.txt" "$work/installed.txt" > "$work/layout.diff" ||
  { cat "$work/layout.diff"; fail "cmake --install and the package differ"; }

if [ $problems -ne 0 ]; then
  echo "$problems problem(s) with $(basename "$deb")"
  exit 1
fi
echo "$(basename "$deb"): contents, lintian, desktop entry, AppStream, manual pages and programs checked"
