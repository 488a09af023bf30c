#!/usr/bin/env bash
# Inside the headless desktop: gives the programs a home, a development backend and a signed-in
# Kavel user, prepares GoldenDict's settings, then runs the measurements.
set -euo pipefail
build_dir=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

export HOME=$XDG_CONFIG_HOME/../home
mkdir -p "$HOME"

# Kavel starts as it does every day: through the first run and signed in, against a backend of its
# own on a free port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build_dir/devserver/kavel-devserver" --port "$port" --database "$HOME/devserver.sqlite" --quiet >/dev/null &
devserver=$!
trap 'kill "$devserver" 2>/dev/null; wait "$devserver" 2>/dev/null || true' EXIT
export KAVEL_API_BASE_URL=http://127.0.0.1:$port/api
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
"$build_dir/bench/peers/kavel_bench_user"

# GoldenDict writes its settings on the first start; later starts read them. Like the other two it
# then starts into the tray, its main window opened only when asked for.
timeout 10 goldendict >/dev/null 2>&1 || true
config=$XDG_CONFIG_HOME/goldendict/config
[ -f "$config" ] || { echo "session.sh: GoldenDict wrote no settings" >&2; exit 1; }
sed -i -e 's#<enableTrayIcon>0</enableTrayIcon>#<enableTrayIcon>1</enableTrayIcon>#' \
  -e 's#<startToTray>0</startToTray>#<startToTray>1</startToTray>#' "$config"

# Kavel's verify shortcut and GoldenDict's Ctrl+C+C over the same line, the word selected for the
# latter; CopyQ has no such popup.
"$build_dir/bench/peers/kavel_peers_bench" --trigger "Kavel=ctrl+d" --trigger "GoldenDict=select ctrl+c ctrl+c" \
  --hung-trigger Kavel "$@" \
  "Kavel=$build_dir/src/app/kavel ++ $here/kavel_windows.sh $build_dir/src/app/kavel" \
  "CopyQ=copyq ++ copyq show" \
  "GoldenDict=goldendict ++ timeout 5 goldendict"
