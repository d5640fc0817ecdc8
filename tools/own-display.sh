# Sourced by the Windows test scripts: an X display of the script's own.
#
# own_display starts Xvfb on a display number nobody holds (Xvfb picks the
# first free one itself, so two runs at once never take the same number) and
# exports DISPLAY; it returns 1 when Xvfb is missing or does not come up.
# end_own_display ends that Xvfb (call it on exit, whatever happened).

own_display() {
  command -v Xvfb >/dev/null || return 1
  local told
  told=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$told" >/dev/null 2>&1 &
  own_display_pid=$!
  local number=""
  for _ in $(seq 100); do
    # The number comes as one line once the server takes connections.
    if [ "$(wc -l <"$told")" -ge 1 ]; then
      number=$(head -n 1 "$told")
      break
    fi
    kill -0 "$own_display_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$told"
  if [ -z "$number" ]; then
    end_own_display
    return 1
  fi
  export DISPLAY=":$number"
}

end_own_display() {
  if [ -n "${own_display_pid:-}" ]; then
    kill "$own_display_pid" 2>/dev/null || true
    wait "$own_display_pid" 2>/dev/null || true
    own_display_pid=""
  fi
}

# Starts Wine's server and services for WINEPREFIX with their output
# elsewhere (the first Wine program would otherwise hand them its own), and
# sets the prefix so that Wine draws the windows' frames and captions itself,
# as Windows would: there is no window manager on the display, and a window
# Wine leaves to one ("managed") waits for it on every show and hide.
start_unmanaged_wine() {
  wineserver -p </dev/null >/dev/null 2>&1
  timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null >/dev/null 2>&1 || true
}
