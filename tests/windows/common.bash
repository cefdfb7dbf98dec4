# Helpers for running the Windows program from its zip under Wine, on a
# virtual display of the test's own. The test sets zip (the zip file) and
# build_dir (the Linux build, for the capture tool) before sourcing this.
#
# The Wine prefix is the one named by WINE_TEST_PREFIX (made once by
# tests/windows/prefix.sh for all tests, which leave it as they found it),
# or else one the test makes for itself.

windows_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$windows_tests/../e2e/common.bash"
source "$windows_tests/../e2e/screen.bash"
source "$windows_tests/wine.bash"

[[ -f "$zip" ]] || {
  echo "FAIL: no zip at $zip (scripts/build-windows.sh --zip makes it)" >&2
  exit 1
}

# Wine starts its own services along with the first program of a prefix.
window_wait_seconds=60
folder=""

fail() {
  echo "FAIL: $*" >&2
  local file
  for file in "$show_out" "$show_err" "${folder:+$folder/stdout.txt}" "${folder:+$folder/stderr.txt}"; do
    [[ -n "$file" && -s "$file" ]] || continue
    echo "--- $(basename "$file"):" >&2
    tr -d '\r' <"$file" >&2
    echo >&2
  done
  display_report >&2
  exit 1
}

# The test reads the whole screen back: other windows must not get in the way.
use_own_display

if [[ -n "${WINE_TEST_PREFIX:-}" ]]; then
  export WINEPREFIX=$WINE_TEST_PREFIX
  [[ -f "$WINEPREFIX/system.reg" ]] || fail "no Wine prefix in $WINEPREFIX"
else
  export WINEPREFIX=$work_dir/prefix
  make_wine_prefix "$WINEPREFIX" || fail "wineboot could not make a Wine prefix"
fi
fonts_dir=$WINEPREFIX/drive_c/windows/Fonts
exit_hooks+=('stop_wine "$WINEPREFIX"')

# The program takes arial.ttf and arialbd.ttf from the Windows font folder;
# Liberation Sans has the same metrics. The capture tool gets the same files.
liberation=/usr/share/fonts/truetype/liberation2
regular_font=$liberation/LiberationSans-Regular.ttf
bold_font=$liberation/LiberationSans-Bold.ttf

install_show_fonts() {
  exit_hooks+=('rm -f "$fonts_dir/arial.ttf" "$fonts_dir/arialbd.ttf"')
  cp "$regular_font" "$fonts_dir/arial.ttf" && cp "$bold_font" "$fonts_dir/arialbd.ttf" ||
    fail "could not put the fonts into $fonts_dir"
}

# capture ARGS...: the Linux capture tool, off screen, with the same fonts.
capture() {
  [[ -x "$build_dir/invitation-capture" ]] || fail "no capture tool at $build_dir/invitation-capture"
  env -u DISPLAY INVITATION_FONT_REGULAR="$regular_font" INVITATION_FONT_BOLD="$bold_font" \
    "$build_dir/invitation-capture" "$@" >/dev/null || fail "the capture tool failed: $*"
}

# start_windows_show [NAME=VALUE...]: unpacks the zip into a new empty
# folder and starts the program there under Wine, with those variables
# set. Sets folder; the program's log lines go to $folder/stdout.txt.
start_windows_show() {
  run_count=$((run_count + 1))
  folder=$work_dir/run.$run_count
  show_out=$work_dir/out.$run_count
  show_err=$work_dir/err.$run_count
  mkdir -p "$folder"
  unzip -q "$zip" -d "$folder" || fail "the zip does not unpack"
  [[ -f "$folder/invitation.exe" ]] || fail "the zip holds no invitation.exe"
  (cd "$folder" && exec env "$@" wine ./invitation.exe >"$show_out" 2>"$show_err") &
  show_pid=$!
}

# log_lines FILE: FILE without the carriage returns of Windows line ends,
# as a file of its own.
log_lines() {
  [[ -f "$1" ]] || fail "no $(basename "$1")"
  local lines
  lines=$work_dir/lines.$run_count.$(basename "$1")
  tr -d '\r' <"$1" >"$lines"
  echo "$lines"
}

# is_drawing PICTURE: whether anything at all is on the screen.
is_drawing() {
  less_than 0.001 "$(screen_mean "$1")"
}

# quit_with_escape: a real ESC ends the show with status 255; sets log to
# its stdout.txt without carriage returns.
quit_with_escape() {
  hold_escape
  [[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
  log=$(log_lines "$folder/stdout.txt")
}
