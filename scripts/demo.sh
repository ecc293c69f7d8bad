#!/usr/bin/env bash
# Installs what is missing, builds Novarel, makes a demo embedded database the first time (generated
# data and an administrator "demo" whose password is made now and printed once), and starts the
# program with the sign-in's user name filled in. Extra arguments are passed to novarel-db demo
# (e.g. --projects 2000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOVAREL_TESTS=OFF -DNOVAREL_BENCH=OFF
cmake --build build -j"$(nproc)" --target novarel novarel-db

demo=$(pwd)/build/demo
folder=$demo/db
if [ ! -f "$folder/Dove.sqlite" ]; then
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 16)
  mkdir -p "$demo"
  NOVAREL_DB_PASSWORD=$password build/tools/novarel-db create --folder "$folder" --admin demo
  NOVAREL_DB_PASSWORD=$password build/tools/novarel-db demo --folder "$folder" --user demo --projects 400 "$@"
  cat <<MSG

  Demo database made in $folder
  Sign in with user name "demo" and password: $password
  (leave Server empty). The password is shown only now; remove $demo to start over.

MSG
else
  echo "Using the demo database in $folder (user name \"demo\"; its password was printed when it was made)."
  # A demo database made by an earlier version keeps no history until it is upgraded.
  if command -v sqlite3 >/dev/null 2>&1 &&
     [ -z "$(sqlite3 "file:$folder/Dove.sqlite?mode=ro" "SELECT 1 FROM sqlite_master WHERE name = 'changehistory'" 2>/dev/null)" ]; then
    echo "It keeps no history yet: add it with  build/tools/novarel-db upgrade --folder \"$folder\" --user demo"
  fi
fi

# The program's settings for the demo live beside the demo database, not in the user's own:
# the sign-in's user name for this account, and the folder an empty server means.
config=$demo/config
settings="$config/Local AppWizard-Generated Applications/Novarel.conf"
mkdir -p "$(dirname "$settings")"
account=$(id -un)
# New people saved as "Active - No Password" get a login with the initial password; the demo makes
# one the first time and keeps it in its settings (the program has none of its own).
initial=""
if [ -f "$settings" ]; then
  initial=$(sed -n 's/^InitialLoginPassword=//p' "$settings" | head -n 1)
fi
if [ -z "$initial" ]; then
  initial=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 12)
fi
echo "New people saved as \"Active - No Password\" sign in with the initial password: $initial"
# The program keeps its own settings in the same file (the window's layout among them): the demo
# sets its keys and leaves the rest as the program left it.
set_key() { # section key value
  if [ ! -f "$settings" ] || ! grep -q "^\[$1\]" "$settings"; then
    printf '\n[%s]\n%s=%s\n' "$1" "$2" "$3" >> "$settings"
  elif awk -v s="[$1]" -v k="$2=" '$0 == s {in_s = 1; next} /^\[/ {in_s = 0} in_s && index($0, k) == 1 {found = 1} END {exit !found}' "$settings"; then
    awk -v s="[$1]" -v k="$2" -v v="$3" '$0 == s {in_s = 1; print; next} /^\[/ {in_s = 0}
      in_s && index($0, k "=") == 1 {print k "=" v; next} {print}' "$settings" > "$settings.new"
    mv "$settings.new" "$settings"
  else
    awk -v s="[$1]" -v k="$2" -v v="$3" '{print} $0 == s {print k "=" v}' "$settings" > "$settings.new"
    mv "$settings.new" "$settings"
  fi
}
set_key General EmbeddedFolder "$folder"
set_key General InitialLoginPassword "$initial"
set_key Login "$account" demo
exec env XDG_CONFIG_HOME="$config" build/app/novarel
