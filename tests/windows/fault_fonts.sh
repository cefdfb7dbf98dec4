#!/usr/bin/env bash
# Without arial.ttf and arialbd.ttf in the Windows font folder, each text
# object shows the warning box "ERROR!": two boxes, the second only once
# the first is closed, as the box is modal. Once OK is pressed on both, the
# show runs on into the page reader with its text unseen, and ESC ends it.
#
#   fault_fonts.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
[[ -e "$fonts_dir/arial.ttf" || -e "$fonts_dir/arialbd.ttf" ]] && fail "the Wine prefix has the fonts already"

# Page 1 as the capture tool draws it, with text, for the backdrop around.
page1=$work_dir/page1.png
capture --at 5900 --fps 10 -o "$page1"

boxes() {
  xdotool search --onlyvisible --name '^ERROR!$' 2>/dev/null
}

# wait_for_box NAME OTHER: waits (bounded) until a box other than OTHER is
# up, and checks that it is the only one and carries the warning sign.
# Sets box.
wait_for_box() {
  local up=""
  for _ in $(seq 600); do
    up=$(boxes)
    [[ -n "$up" && "$up" != "$2" ]] && break
    kill -0 "$show_pid" 2>/dev/null || fail "$1: the show ended"
    sleep 0.1
  done
  [[ -n "$up" && "$up" != "$2" ]] || fail "$1: no box appeared"
  [[ $(wc -l <<<"$up") -eq 1 ]] || fail "$1: $(wc -l <<<"$up") boxes at once"
  box=$up
  # The warning sign is Wine's yellow and orange triangle; the error and
  # the information signs are red and blue.
  import -window "$box" "$work_dir/box.png" || fail "$1: the box cannot be read back"
  local warm
  warm=$(convert "$work_dir/box.png" -fx 'r > 0.8 && g > 0.35 && g < 0.85 && b < 0.3' -format '%[fx:round(mean * w * h)]' info:)
  ((warm >= 100)) || fail "$1: no warning sign in the box ($warm warm pixels)"
  echo "$1: box $box alone, $warm pixels of the warning sign"
}

start_windows_show
# The window comes before the fonts are looked for.
wait_for_window || fail "no window appeared"
wait_for_box "first font" ""
# Nothing goes on behind a modal box: the second one waits for it.
for _ in $(seq 10); do
  [[ "$(boxes)" == "$box" ]] || fail "the first box did not stay alone: $(boxes | tr '\n' ' ')"
  sleep 0.2
done
# Without a window manager xdotool says the focus is nowhere.
xdotool key --window "$box" Return 2>/dev/null
first=$box
wait_for_box "second font" "$first"
xdotool key --window "$box" Return 2>/dev/null
for _ in $(seq 100); do
  [[ -z "$(boxes)" ]] && break
  sleep 0.1
done
[[ -z "$(boxes)" ]] || fail "a box is still up after OK on both: $(boxes | tr '\n' ' ')"

# The show runs on: the backdrop of the page reader comes, fully in from
# 53 seconds, and the page's lines, which would all be in three seconds
# later, never show.
backdrop_shown() {
  backdrop=$(backdrop_difference "$1" "$page1")
  less_than "$backdrop" "$match_limit"
}
wait_for_screen 120 backdrop_shown || fail "the page reader's backdrop never showed ($backdrop)"
most=0
deadline=$((SECONDS + 6))
while ((SECONDS < deadline)); do
  share=$(text_share)
  less_than "$most" "$share" && most=$share
  sleep 0.5
done
echo "text share in the reader without fonts: at most $most (page 1 with them: $(text_share "$page1"))"
less_than "$most" 0.0005 || fail "text was drawn ($most)"
[[ -n "${INVITATION_TEST_SHOTS:-}" ]] && cp "$work_dir/screen.png" "$INVITATION_TEST_SHOTS/windows-no-fonts.png"

quit_with_escape
expect_in_order "$log" "${start_up_log[@]}" "$escape_log"
grep -qi "font" "$log" && fail "the font failure was logged"

pass
