#!/usr/bin/env bash
# Opens the windows of the running Kavel as a user does: the history from the tray menu, the
# settings by starting the program again. The panel has shown before this runs.
#   kavel_windows.sh KAVEL-EXECUTABLE
set -euo pipefail

# The trayer holds only Kavel's item in the benchmark's session.
eval "$(xdotool search --onlyvisible --class trayer getwindowgeometry --shell | head -n 5)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 1
# Signed in, the history is the fifth item that takes the focus (after Verify, Translate and the
# two language menus).
xdotool key Down Down Down Down Down Return
timeout 10 xdotool search --sync --onlyvisible --name '^Translation History$' >/dev/null
"$1" >/dev/null 2>&1
timeout 10 xdotool search --sync --onlyvisible --name '^Kavel Settings$' >/dev/null
