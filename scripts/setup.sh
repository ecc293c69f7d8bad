#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Novarel needs.
# Idempotent; meant for root on a fresh Debian 12 machine (uses sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbc-postgresql
  postgresql postgresql-client
  libsodium-dev locales
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  clang-format
  # the report test opens a written report in a real word processor and reads its pages
  libreoffice-writer-nogui poppler-utils fonts-liberation2
  # the Debian package is made with CPack and checked as Debian checks packages
  dpkg-dev lintian desktop-file-utils appstream
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # The server package starts a cluster of its own on install; the tests never use it.
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# psqlODBC registers its drivers on install; make sure the Unicode one is known to unixODBC.
if ! odbcinst -q -d 2>/dev/null | grep -q '^\[PostgreSQL Unicode\]'; then
  if [ -f /usr/share/psqlodbc/odbcinst.ini.template ]; then
    $SUDO odbcinst -i -d -f /usr/share/psqlodbc/odbcinst.ini.template
  fi
fi
# psqlODBC's communication log would write a file per connection into /tmp, the password among
# what it records; the program never wants it.
if grep -q '^CommLog=1' /etc/odbcinst.ini 2>/dev/null; then
  $SUDO sed -i 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini
fi
# Tests check that numbers cross text the same way under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
echo "setup: all packages present"
