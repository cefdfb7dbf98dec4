#!/usr/bin/env bash
# No usable font: each text object reports its font once on stderr, and the
# show still runs through the intro into the page reader, its text unseen.
# A font file cut short must not bring it down either.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"
# A display of its own: other tests' windows would otherwise cover the
# screen this test reads back.
use_own_display

# run_into_reader NAME: lets the running show go past the intro, reports the
# share of text on the screen in reader_text, then ends the show with ESC.
run_into_reader() {
  wait_for_window || fail "$1: no window appeared"
  sleep 56
  kill -0 "$show_pid" 2>/dev/null || fail "$1: the show ended before the page reader"
  reader_text=$(text_share)
  hold_escape
  [[ $show_status -eq 255 ]] || fail "$1: ESC exit status $show_status"
  expect_in_order "$show_out" "--- Application started ---" "key 'escape' pressed.Application terminating..."
  grep -qE "AddressSanitizer|LeakSanitizer|runtime error" "$show_err" && fail "$1: sanitizer report"
  return 0
}

expect_two_font_warnings() {
  local count
  count=$(grep -c '^ERROR!: Error loading font!$' "$show_err")
  [[ $count -eq 2 ]] || fail "$1: $count font warnings instead of one per font"
}

# Font lookup finds nothing: a configuration without a single font folder.
cat >"$work_dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$work_dir/font-cache</cachedir></fontconfig>
CONF
FONTCONFIG_FILE="$work_dir/fonts.conf" start_show "$build_dir/invitation"
run_into_reader "no fonts found"
expect_two_font_warnings "no fonts found"
echo "text share without fonts: $reader_text"
awk -v s="$reader_text" 'BEGIN { exit !(s < 0.0005) }' || fail "no fonts found: text was drawn ($reader_text)"

# Files that are not fonts at all.
printf 'not a font\n' >"$work_dir/notes.ttf"
head -c 65536 /dev/urandom >"$work_dir/noise.ttf"
INVITATION_FONT_REGULAR="$work_dir/notes.ttf" INVITATION_FONT_BOLD="$work_dir/noise.ttf" \
  start_show "$build_dir/invitation"
run_into_reader "not fonts"
expect_two_font_warnings "not fonts"
awk -v s="$reader_text" 'BEGIN { exit !(s < 0.0005) }' || fail "not fonts: text was drawn ($reader_text)"

pass
