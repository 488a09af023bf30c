#!/usr/bin/env bash
# scripts/run must start Kavel only when its own development backend answers: with the port held by
# another program it stops with a message, and with free ports it runs Kavel (here `kavel --version`).
set -euo pipefail
source_dir=$1
export KAVEL_BUILD_DIR=$2 KAVEL_SKIP_BUILD=1

scratch=$(mktemp -d)
foreign=""
cleanup() {
  [ -z "$foreign" ] || kill "$foreign" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Another program on the port that even claims to be healthy.
python3 - "$scratch/foreign.port" <<'PY' &
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"pid":1,"status":"ok"}'
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[1], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
foreign=$!
for _ in $(seq 50); do [ -s "$scratch/foreign.port" ] && break; sleep 0.1; done

status=0
KAVEL_DEVSERVER_PORT=$(cat "$scratch/foreign.port") KAVEL_DEVSERVER_TLS_PORT=$(free_port) \
  "$source_dir/scripts/run" --version >"$scratch/out" 2>"$scratch/err" || status=$?
if [ "$status" -eq 0 ] || grep -q "^Kavel " "$scratch/out" || ! grep -q "Kavel was not started" "$scratch/err"; then
  echo "FAIL: scripts/run went on with another program on its port (status $status)"
  cat "$scratch/out" "$scratch/err"
  exit 1
fi

KAVEL_DEVSERVER_PORT=$(free_port) KAVEL_DEVSERVER_TLS_PORT=$(free_port) \
  "$source_dir/scripts/run" --version >"$scratch/out" 2>"$scratch/err" || { cat "$scratch/err"; exit 1; }
grep -q "^Kavel " "$scratch/out" || { echo "FAIL: Kavel did not run"; cat "$scratch/out" "$scratch/err"; exit 1; }
echo "PASS"
