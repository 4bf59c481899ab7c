# Sourced by the end-to-end scripts: waiting for a condition instead of for a fixed time, so
# that a loaded machine makes a run slower but not wrong. Expects fail().

# wait_for TIMEOUT DESCRIPTION COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails with DESCRIPTION when it has not within TIMEOUT seconds, adding what
# COMMAND last saw when it put that into $wait_seen.
wait_for() {
  local limit=$1 description=$2
  shift 2
  wait_seen=""
  local now=${EPOCHREALTIME//[!0-9]/}
  local deadline=$((now + limit * 1000000))
  until "$@"; do
    now=${EPOCHREALTIME//[!0-9]/}
    [ "$now" -lt "$deadline" ] || fail "$description (waited ${limit} s${wait_seen:+; last seen: $wait_seen})"
    sleep 0.1
  done
}

# The conditions the scripts wait for.
window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
window_gone() { ! window_viewable "$1"; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }
same_bytes() { cmp -s "$1" "$2"; }
bytes_differ() { ! cmp -s "$1" "$2"; }
