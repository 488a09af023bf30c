#!/usr/bin/env bash
# Inside the headless desktop: gives the programs a home, prepares GoldenDict's settings, then runs
# the measurements. Kavel has no window to open yet, so its size after opening every window is not
# measured; nor is any trigger-to-panel time.
set -euo pipefail
build_dir=$1
shift

export HOME=$XDG_CONFIG_HOME/../home
mkdir -p "$HOME"
# GoldenDict writes its settings on the first start; later starts read them. Like the other two it
# then starts into the tray, its main window opened only when asked for.
timeout 10 goldendict >/dev/null 2>&1 || true
config=$XDG_CONFIG_HOME/goldendict/config
[ -f "$config" ] || { echo "session.sh: GoldenDict wrote no settings" >&2; exit 1; }
sed -i -e 's#<enableTrayIcon>0</enableTrayIcon>#<enableTrayIcon>1</enableTrayIcon>#' \
  -e 's#<startToTray>0</startToTray>#<startToTray>1</startToTray>#' "$config"

"$build_dir/bench/peers/kavel_peers_bench" "$@" \
  "Kavel=$build_dir/src/app/kavel" \
  "CopyQ=copyq ++ copyq show" \
  "GoldenDict=goldendict ++ timeout 5 goldendict"
