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
cat > "$settings" <<CONF
[General]
EmbeddedFolder=$folder
InitialLoginPassword=$initial

[Login]
$account=demo
CONF
exec env XDG_CONFIG_HOME="$config" build/app/novarel
