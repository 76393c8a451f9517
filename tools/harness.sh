# Test harness, sourced by quorbel.sh: a private Xvfb, a user-mode PulseAudio with a null
# sink as default, a private Wine prefix and a persistent wineserver. harness_stop ends
# everything harness_start began; callers install it as an EXIT trap.
# shellcheck shell=bash

harness_pids=()

harness_log() { printf '[harness] %s\n' "$*"; }

harness_start() {
  local root=$1
  export QUORBEL_HARNESS=$root
  export QUORBEL_LOGS=$root/logs
  export QUORBEL_SCREENS=$root/screenshots
  mkdir -p "$root/home" "$root/run" "$QUORBEL_LOGS" "$QUORBEL_SCREENS"
  chmod 700 "$root/run"
  export HOME=$root/home XDG_RUNTIME_DIR=$root/run
  export WINEPREFIX=$root/wineprefix WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  unset WAYLAND_DISPLAY

  # Xvfb picks a free display itself and reports it on a file descriptor.
  local dfile=$root/run/display
  rm -f "$dfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >"$QUORBEL_LOGS/xvfb.log" 2>&1 &
  harness_pids+=($!)
  local i
  for i in $(seq 100); do [ -s "$dfile" ] && break; sleep 0.05; done
  [ -s "$dfile" ] || { harness_log "Xvfb did not start, see $QUORBEL_LOGS/xvfb.log"; return 1; }
  export DISPLAY=:$(tr -d '\n' <"$dfile")

  # PulseAudio in user mode with only a null sink: Wine sees it as a wave-out device.
  local pconf=$root/run/pulse.pa
  cat >"$pconf" <<PA
load-module module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=quorbel_null sink_properties=device.description=QuorbelNull
set-default-sink quorbel_null
PA
  mkdir -p "$XDG_RUNTIME_DIR/pulse"
  pulseaudio -n -F "$pconf" --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
    --use-pid-file=no --log-target=file:"$QUORBEL_LOGS/pulseaudio.log" >"$QUORBEL_LOGS/pulseaudio.out" 2>&1 &
  harness_pids+=($!)
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
  export QUORBEL_SINK=quorbel_null
  for i in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { harness_log "PulseAudio did not start, see $QUORBEL_LOGS/pulseaudio.log"; return 1; }
  # A silent stream keeps the null sink running: its monitor loses a second or two of
  # sound each time it wakes from idle, which recordings would miss.
  pacat --playback --rate=44100 --channels=2 --format=s16le --latency-msec=20 /dev/zero \
    >"$QUORBEL_LOGS/pacat-keeper.log" 2>&1 &
  harness_pids+=($!)

  if [ ! -f "$WINEPREFIX/.quorbel-ready" ]; then
    harness_log "Wine: creating the test prefix (once)"
    rm -rf "$WINEPREFIX"
    wineboot -i >"$QUORBEL_LOGS/wineboot.log" 2>&1
    # Only PulseAudio gives real sound here; naming it alone makes "no server" mean "no device".
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >>"$QUORBEL_LOGS/wineboot.log" 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$QUORBEL_LOGS/wineboot.log" 2>&1
    wineserver -w
    touch "$WINEPREFIX/.quorbel-ready"
  fi
  # Windows links fonts of other scripts to its interface faces; Wine's prefix links none
  # that Debian has. Arial, Tahoma and MS Shell Dlg all become Liberation Sans here, so
  # linking that one to WenQuanYi Zen Hei (Japanese, Chinese) and DejaVu Sans (combining
  # accents) draws them in every window as Windows would.
  if [ ! -f "$WINEPREFIX/.quorbel-fonts-linked" ]; then
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v 'Liberation Sans' \
      /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei\0DejaVuSans.ttf,DejaVu Sans' /f \
      >>"$QUORBEL_LOGS/wineboot.log" 2>&1
    wineserver -w
    touch "$WINEPREFIX/.quorbel-fonts-linked"
  fi
  wineserver -p >"$QUORBEL_LOGS/wineserver.log" 2>&1
}

harness_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  local p
  for p in "${harness_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${harness_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  harness_pids=()
}
