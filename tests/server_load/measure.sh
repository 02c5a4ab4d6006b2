#!/bin/bash
# The score server's field figures, measured against nginx serving a static
# file in the same run: kept-alive and new-connection throughput, timer
# latency beside 1000 slow clients, 500 timer checks at once, a header flood's
# memory, score pages at a million rows, the stop with slow clients.
# Prints figures; judges nothing. The server and nginx run on processor 0,
# the load tools on processor 1.
#   tests/server_load/measure.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
server="$build/tuftrun-score-server"
load="$build/tests/score_server_load"
for tool in wrk nginx taskset curl "$server" "$load"; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/tuftrun-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() { # URL: waits at most 10 s for an answer
  for _ in $(seq 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done
  echo "measure: nothing answers at $1" >&2; exit 1
}

nginx_port=$(free_port)
mkdir -p "$work/nginx/html"
printf '[1797170247]' > "$work/nginx/html/timer.txt"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log;
  server { listen 127.0.0.1:$nginx_port; root $work/nginx/html; }
}
CONF
taskset -c 0 nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" & pids+=($!)

start_server() {
  server_port=$(free_port)
  taskset -c 0 "$server" --listen "127.0.0.1:$server_port" --database "$work/scores.sqlite" \
    --submissions-per-minute 1000000 2>>"$work/server.log" &
  server_pid=$!
  pids+=("$server_pid")
  wait_for "http://127.0.0.1:$server_port/benchmarks/timer.php"
}
start_server
wait_for "http://127.0.0.1:$nginx_port/timer.txt"

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"

wrk_figures() { # NAME URL [wrk options]: "req/s p50 p99"
  local out
  out=$(taskset -c 1 wrk -t1 -c8 -d5s --latency "${@:3}" "$2")
  printf '%s %s %s' "$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")" \
    "$(awk '$1 == "50%" {print $2}' <<<"$out")" "$(awk '$1 == "99%" {print $2}' <<<"$out")"
}
for kind in kept-alive new-connection; do
  options=()
  [ "$kind" = new-connection ] && options=(-H "Connection: close")
  read -r n_rate n_p50 n_p99 <<<"$(wrk_figures nginx "http://127.0.0.1:$nginx_port/timer.txt" "${options[@]}")"
  read -r s_rate s_p50 s_p99 <<<"$(wrk_figures server "http://127.0.0.1:$server_port/benchmarks/timer.php" "${options[@]}")"
  ratio=$(awk -v s="$s_rate" -v n="$n_rate" 'BEGIN { printf "%.2f", s / n }')
  echo "$kind (wrk -t1 -c8 -d5s): nginx static $n_rate req/s (p50 $n_p50, p99 $n_p99);" \
       "timer.php $s_rate req/s (p50 $s_p50, p99 $s_p99); ratio $ratio"
done

taskset -c 1 "$load" slow "$server_port" 1000 20
taskset -c 1 "$load" checks "$server_port" 500
taskset -c 1 "$load" flood "$server_port" "$server_pid" 8

# The stop with 200 slow clients connected, and one request begun.
taskset -c 1 "$load" slow "$server_port" 200 30 >/dev/null & slow_pid=$!; pids+=("$slow_pid")
sleep 3
start=$(date +%s.%N)
kill -TERM "$server_pid"
wait "$server_pid" || true
echo "SIGTERM with 200 slow clients connected: stopped after $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }') s"
kill "$slow_pid" 2>/dev/null || true

taskset -c 1 "$load" pages "$work/pages.sqlite" 1000000
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
