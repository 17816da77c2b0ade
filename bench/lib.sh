# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by bench/soak and bench/program-figures: a private PulseAudio server
# playing the demo sound in a loop, a virtual X display, a scratch HOME, and
# readings of a process's CPU time, resident memory and wake-ups from /proc.
# Source it after scripts/lib.sh; do not run it.

# Processes started by a bench script, stopped in reverse at exit.
bench_pids=()
bench_dir=""

# Takes over the EXIT trap that start_private_pulse set: stops everything the
# script started (also after Ctrl+C or a failure), then the server.
bench_setup() {
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start_private_pulse
  trap bench_cleanup EXIT
  bench_dir=$(mktemp -d /tmp/sonolume-bench.XXXXXX)
}

bench_cleanup() {
  local i
  for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
    bench_stop "${bench_pids[i]}" 5
  done
  [ -z "${sway_dir:-}" ] || stop_test_sway
  [ -z "${pulse_dir:-}" ] || stop_private_pulse
  [ -z "$bench_dir" ] || rm -rf "$bench_dir"
}

# bench_stop PID SECONDS: asks PID to end (SIGTERM; a negative PID is a whole
# process group), kills it once the time is up, and sets bench_status to its
# exit status (128 + the signal for one that died of a signal).
bench_stop() {
  local pid=$1 tenths=$(($2 * 10))
  kill -TERM -- "$pid" 2>/dev/null || true
  while kill -0 -- "$pid" 2>/dev/null && ((tenths-- > 0)); do sleep 0.1; done
  kill -KILL -- "$pid" 2>/dev/null || true
  bench_status=0
  wait "${pid#-}" 2>/dev/null || bench_status=$?
  local kept=() p
  for p in "${bench_pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  bench_pids=("${kept[@]}")
}

# A virtual screen big enough for the full strip at device pixel ratio 2.
# Xvfb picks a free display number itself and tells it through a pipe.
start_xvfb() {
  local fifo="$bench_dir/displayfd" display
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 2560x1440x24 3>"$fifo" >"$bench_dir/xvfb.log" 2>&1 &
  bench_pids+=($!)
  read -r -t 20 display <"$fifo" || { cat "$bench_dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display"
}

# The demo sound, played over and over into the private server's sink, at a
# low latency as a desktop player paces a sound card (an idle null sink
# otherwise renders seconds ahead). Its own process group, so that stopping
# it also stops the paplay it is waiting for.
start_demo_loop() {
  [ -f data/demo.flac ] || scripts/make-demo-sound
  setsid bash -c 'while paplay --latency-msec=10 data/demo.flac; do :; done' </dev/null >/dev/null 2>&1 &
  bench_pids+=("-$!")
}

# A scratch HOME and XDG config directory, so that no user setting is read or written.
scratch_home() {
  export HOME="$bench_dir/home" XDG_CONFIG_HOME="$bench_dir/home/.config"
  mkdir -p "$XDG_CONFIG_HOME/sonolume"
}

# cpu_ticks PID: user + system time of every thread so far, in clock ticks.
cpu_ticks() {
  # The command name (field 2) may hold spaces; count from after its ')'.
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# rss_kb PID [FIELD]: VmRSS (or another Vm field, e.g. VmHWM) in kB.
rss_kb() {
  awk -v field="${2:-VmRSS}:" '$1 == field { print $2 }' "/proc/$1/status"
}

# Seconds since boot, with hundredths: the clock the CPU readings are set against.
uptime_seconds() {
  local up
  read -r up _ </proc/uptime
  echo "$up"
}

clock_ticks=$(getconf CLK_TCK)

# thread_switches PID: one line per thread, "TID NAME SWITCHES": its name
# (spaces as _) and its context switches so far, voluntary and not: each is
# a wake-up, or a turn lost to another thread.
thread_switches() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(<"$task/comm") 2>/dev/null || continue
    awk -v tid="${task##*/}" -v name="${name// /_}" '
      /^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 }
      END { print tid, name, n }' "$task/status" 2>/dev/null || true
  done
}
