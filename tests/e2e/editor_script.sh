# Sourced first by the end-to-end scripts that drive the built editor under their own Xvfb:
#   source editor_script.sh PROGRAM TOOL...
# Sets program (PROGRAM's full path), folder (the program's folder), work (a temporary
# folder), here (this folder), xvfb_pid and app_pid; on exit ends the editor, every process
# in extra_pids and Xvfb, and removes $work. Defines fail(), brings in session.sh and fails
# when one of the TOOLs is not installed.
program=$(readlink -f "$1")
shift
folder=$(dirname "$program")
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
extra_pids=() # other background processes of the script (xclip)
cleanup() {
  local pid
  for pid in "$app_pid" "${extra_pids[@]}" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
source "$here/session.sh"
for tool in "$@"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh test installs it)"
done
