# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run and scripts/test. Source it; do not run it.

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Fetches apt's package lists, once per run.
apt_update() {
  [ -z "${apt_lists_fetched:-}" ] || return 0
  as_root apt-get update -qq
  apt_lists_fetched=1
}

# Installs the Debian/Ubuntu packages of the list that are not installed yet.
# Never removes a package to make room: apt-get gives up instead.
install_missing() {
  local missing=()
  for package in "$@"; do
    is_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
}

# The installed version of a package, or else the one apt would install;
# nothing when apt knows none.
package_version() {
  if is_installed "$1"; then
    dpkg-query -W -f='${Version}' "$1"
  else
    apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" { print $2 }'
  fi
}

# The build needs CMake 3.25 and Qt 6.4, which Debian 12 and later and
# Ubuntu 24.04 and later have (Ubuntu 22.04 has CMake 3.22 and Qt 6.2).
# Elsewhere stops with one line that says so, before installing anything.
check_release() {
  local system need package minimum version
  system=$( (. /etc/os-release && echo "$PRETTY_NAME") 2>/dev/null || echo "this system")
  local serves="Sonolume's set-up commands serve Debian 12 and later and Ubuntu 24.04 and later"
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "$serves; $system has no apt-get." >&2
    exit 1
  fi
  for need in cmake=3.25 qt6-base-dev=6.4; do
    package=${need%=*} minimum=${need#*=}
    version=$(package_version "$package")
    if [ -z "$version" ]; then
      apt_update
      version=$(package_version "$package")
    fi
    if [ -z "$version" ] || dpkg --compare-versions "$version" lt "$minimum"; then
      echo "$serves; the build needs $package $minimum or later, and $system has ${version:-none}." >&2
      exit 1
    fi
  done
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libfftw3-dev libsndfile1-dev libpulse-dev libxcb1-dev libxcb-shm0-dev scdoc
  libwayland-dev libwayland-bin wayland-protocols)
# What the program needs beyond the libraries it links to: Qt's Wayland
# platform, without which Qt cannot start on a Wayland session that has no X
# display.
RUN_PACKAGES=(qt6-wayland)
PULSEAUDIO_PACKAGES=(pulseaudio pulseaudio-utils)
PIPEWIRE_PACKAGES=(pipewire pipewire-pulse wireplumber dbus-daemon pulseaudio-utils)

# Sets SOUND_SERVERS to the sound servers to test capture against. A machine
# with neither (a fresh one, CI) gets both. Where one is installed (a
# desktop), that one alone is tested: a second sound server beside the
# user's would fight it for their sound, and nothing of theirs is removed or
# replaced. Says which it skipped.
choose_sound_servers() {
  local pulse=0 pipewire=0
  is_installed pulseaudio && pulse=1
  is_installed pipewire-pulse && pipewire=1
  SOUND_SERVERS=()
  if ((pulse == 0 && pipewire == 0)); then
    install_missing "${PULSEAUDIO_PACKAGES[@]}"
    install_missing "${PIPEWIRE_PACKAGES[@]}"
    SOUND_SERVERS=(pulseaudio pipewire)
    return
  fi
  if ((pulse == 1)); then
    install_missing "${PULSEAUDIO_PACKAGES[@]}"
    SOUND_SERVERS+=(pulseaudio)
  else
    echo "Capture tests: PulseAudio is not installed beside this machine's PipeWire; testing on PipeWire alone."
  fi
  if ((pipewire == 1)); then
    # The PipeWire server of this machine; its session manager if it has one.
    local needed=(pipewire pulseaudio-utils)
    is_installed pipewire-media-session || needed+=(wireplumber)
    command -v dbus-daemon >/dev/null || needed+=(dbus-daemon)
    install_missing "${needed[@]}"
    SOUND_SERVERS+=(pipewire)
  else
    echo "Capture tests: PipeWire is not installed beside this machine's PulseAudio; testing on PulseAudio alone."
  fi
}

# start_private_sound_server pulseaudio|pipewire [DIR]: starts a private
# sound server (its own runtime directory, a new one unless DIR is given, and
# socket) with a null sink "sonolume_test" as the default sink, and exports
# PULSE_SERVER for it and SONOLUME_TEST_SOUND_SERVER for tests that start
# servers of their own. It is stopped, and its directory removed, when the
# calling script exits, also on failure.
start_private_sound_server() {
  if [ -n "${2:-}" ]; then
    sound_dir=$2
    mkdir -p -m 700 "$sound_dir"
  else
    sound_dir=$(mktemp -d /tmp/sonolume-sound.XXXXXX)
  fi
  sound_pids=()
  trap stop_private_sound_server EXIT
  export SONOLUME_TEST_SOUND_SERVER=$1
  if [ "$1" = pipewire ]; then
    start_private_pipewire
  else
    start_private_pulseaudio
  fi
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null || { tail -n 40 "$sound_dir"/*.log >&2; exit 1; }
  [ "$1" != pipewire ] || make_private_pipewire_sink
}

# PipeWire's PulseAudio service answers a moment before it can make a sink
# ("Not supported"), and its session manager takes the sink as the default a
# moment after it is made.
make_private_pipewire_sink() {
  local _
  for _ in $(seq 25); do
    pactl load-module module-null-sink sink_name=sonolume_test >/dev/null 2>&1 && break
    sleep 0.2
  done
  for _ in $(seq 50); do
    pactl set-default-sink sonolume_test 2>/dev/null && [ "$(pactl get-default-sink)" = sonolume_test ] && return 0
    sleep 0.1
  done
  echo "The private PipeWire server has no sink to test with; the end of its logs:" >&2
  tail -n 20 "$sound_dir"/*.log >&2
  exit 1
}

start_private_pulseaudio() {
  export XDG_RUNTIME_DIR="$sound_dir" PULSE_RUNTIME_PATH="$sound_dir" PULSE_STATE_PATH="$sound_dir"
  export PULSE_SERVER="unix:$sound_dir/native"
  HOME="$sound_dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix socket=$sound_dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=sonolume_test" >"$sound_dir/pulseaudio.log" 2>&1 &
  sound_pids+=($!)
}

# PipeWire with its session manager and its PulseAudio service, on a D-Bus
# session bus of their own. The session manager watches no hardware: the
# private server must never take a sound card from the user's.
start_private_pipewire() {
  export XDG_RUNTIME_DIR="$sound_dir" XDG_CONFIG_HOME="$sound_dir/config" XDG_STATE_HOME="$sound_dir/state"
  export PULSE_SERVER="unix:$sound_dir/pulse/native"
  write_private_wireplumber_config "$XDG_CONFIG_HOME/wireplumber"
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$sound_dir/bus" 4>"$sound_dir/bus.pid"
  sound_pids+=("$(cat "$sound_dir/bus.pid")")
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$sound_dir/bus")
  HOME="$sound_dir" pipewire >"$sound_dir/pipewire.log" 2>&1 &
  sound_pids+=($!)
  for _ in $(seq 50); do [ -S "$sound_dir/pipewire-0" ] && break; sleep 0.1; done
  local manager=wireplumber
  command -v wireplumber >/dev/null || manager=pipewire-media-session
  HOME="$sound_dir" "$manager" >"$sound_dir/session-manager.log" 2>&1 &
  sound_pids+=($!)
  HOME="$sound_dir" pipewire-pulse >"$sound_dir/pipewire-pulse.log" 2>&1 &
  sound_pids+=($!)
}

# write_private_wireplumber_config DIR: no ALSA, Bluetooth or camera
# monitors (after the defaults that enable them, before they start),
# in the forms of WirePlumber 0.4 (Lua) and 0.5 (SPA-JSON).
write_private_wireplumber_config() {
  mkdir -p "$1/main.lua.d" "$1/bluetooth.lua.d" "$1/wireplumber.conf.d"
  printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
    >"$1/main.lua.d/60-sonolume-no-hardware.lua"
  printf 'bluez_monitor.enabled = false\n' >"$1/bluetooth.lua.d/60-sonolume-no-hardware.lua"
  printf 'wireplumber.profiles = {\n  main = {\n    monitor.alsa = disabled\n    monitor.bluez = disabled\n    monitor.v4l2 = disabled\n    monitor.libcamera = disabled\n  }\n}\n' \
    >"$1/wireplumber.conf.d/90-sonolume-no-hardware.conf"
}

stop_private_sound_server() {
  local pid i
  for pid in "${sound_pids[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "A private sound server process ($pid) ended before the tests did; the end of its logs:" >&2
      tail -n 20 "$sound_dir"/*.log >&2 || true
      break
    fi
  done
  for ((i = ${#sound_pids[@]} - 1; i >= 0; i--)); do
    kill "${sound_pids[i]}" 2>/dev/null || true
    wait "${sound_pids[i]}" 2>/dev/null || true
  done
  sound_pids=()
  rm -rf "$sound_dir"
}

# The private PulseAudio server of the benchmark scripts.
start_private_pulse() {
  start_private_sound_server pulseaudio
  pulse_dir=$sound_dir
}

stop_private_pulse() {
  stop_private_sound_server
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
