# Shared by scripts/run and scripts/test. Source it; do not run it.

# Installs the Debian/Ubuntu packages of the list that are not installed yet.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libfftw3-dev libsndfile1-dev libpulse-dev libxcb1-dev scdoc
  libwayland-dev libwayland-bin wayland-protocols)

# Starts a private PulseAudio server (its own runtime directory, socket and a
# null sink "sonolume_test" as the default sink) and exports PULSE_SERVER for
# it. It is stopped when the calling script exits, also on failure.
start_private_pulse() {
  pulse_dir=$(mktemp -d /tmp/sonolume-pulse.XXXXXX)
  pulse_pid=""
  trap stop_private_pulse EXIT
  export XDG_RUNTIME_DIR="$pulse_dir" PULSE_RUNTIME_PATH="$pulse_dir" PULSE_STATE_PATH="$pulse_dir"
  export PULSE_SERVER="unix:$pulse_dir/native"
  HOME="$pulse_dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=sonolume_test" >"$pulse_dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null || { cat "$pulse_dir/pulseaudio.log" >&2; exit 1; }
}

stop_private_pulse() {
  if [ -n "$pulse_pid" ] && ! kill -0 "$pulse_pid" 2>/dev/null; then
    echo "The private PulseAudio server ended before the tests did; the end of its log:" >&2
    tail -n 40 "$pulse_dir/pulseaudio.log" >&2 || true
  fi
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  [ -z "$pulse_pid" ] || wait "$pulse_pid" 2>/dev/null || true
  rm -rf "$pulse_dir"
}

# Starts a virtual X display (Xvfb, 1920x1080) with the openbox window
# manager and two desktops, for the tests of the strip on X11, and exports
# SONOLUME_TEST_X11_DISPLAY for them. stop_test_x11 ends both.
start_test_x11() {
  x11_dir=$(mktemp -d /tmp/sonolume-x11.XXXXXX)
  x11_pids=()
  mkfifo "$x11_dir/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$x11_dir/display" >"$x11_dir/xvfb.log" 2>&1 &
  x11_pids+=($!)
  local display
  read -r -t 20 display <"$x11_dir/display" || { cat "$x11_dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export SONOLUME_TEST_X11_DISPLAY=":$display"
  DISPLAY=":$display" openbox --sm-disable >"$x11_dir/openbox.log" 2>&1 &
  x11_pids+=($!)
  for _ in $(seq 50); do DISPLAY=":$display" wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$display" wmctrl -n 2 || { cat "$x11_dir/openbox.log" >&2; exit 1; }
}

stop_test_x11() {
  local pid
  for pid in "${x11_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x11_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$x11_dir"
}

# start_test_sway [WIDTHxHEIGHT] [SCALE]: starts a headless sway (by default
# 1920x1080 at scale 1, no XWayland) for the tests of the strip on Wayland
# and exports SONOLUME_TEST_WAYLAND_DISPLAY and SONOLUME_TEST_SWAYSOCK. sway refuses to run as root: as root it
# runs as nobody, in a runtime folder of its own that nobody owns; the
# programs under test may still connect as root. stop_test_sway ends it.
start_test_sway() {
  sway_dir=$(mktemp -d /tmp/sonolume-sway.XXXXXX)
  chmod 700 "$sway_dir"
  printf 'xwayland disable\noutput HEADLESS-1 resolution %s scale %s\ndefault_border none\n' \
    "${1:-1920x1080}" "${2:-1}" >"$sway_dir/config"
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$sway_dir"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  env -u WAYLAND_DISPLAY -u DISPLAY -u SWAYSOCK HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$sway_dir/config" >"$sway_dir/sway.log" 2>&1 &
  sway_pid=$!
  local socket=""
  for _ in $(seq 100); do
    socket=$(find "$sway_dir" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
    [ -n "$socket" ] && SWAYSOCK="$socket" swaymsg -t get_version >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -n "$socket" ] || { cat "$sway_dir/sway.log" >&2; echo "sway did not start" >&2; exit 1; }
  export SONOLUME_TEST_SWAYSOCK="$socket"
  export SONOLUME_TEST_WAYLAND_DISPLAY="$sway_dir/$(find "$sway_dir" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -printf '%f\n' | head -n 1)"
}

stop_test_sway() {
  [ -z "${sway_pid:-}" ] || kill "$sway_pid" 2>/dev/null || true
  [ -z "${sway_pid:-}" ] || wait "$sway_pid" 2>/dev/null || true
  rm -rf "$sway_dir"
}
