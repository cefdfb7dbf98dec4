#!/usr/bin/env bash
# Full screen is the whole screen at the screen's own pixels, whatever its
# size and with or without a window manager: the 4:3 picture stands
# pillarboxed or letterboxed in it as the capture tool draws it at that
# size, not a 1024x768 picture scaled up, nor one cropped by a window that
# nothing enlarged.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/screen.bash"

# SIZE and whether a window manager runs.
cases=(
  "1920x1080 none"
  "1280x1024 none"
  "800x600 none"
  "1920x1080 openbox"
)
for case in "${cases[@]}"; do
  read -r size manager <<<"$case"
  # The first picture is alone and fully in from 5.5 to 7 seconds.
  still=$work_dir/pic1-$size.png
  env -u DISPLAY "$build_dir/invitation-capture" --at 600 --size "$size" -o "$still" >/dev/null ||
    fail "the capture tool failed at $size"

  $own_display && stop_test_display
  test_display_size=$size
  use_own_display
  [[ $manager == openbox ]] && start_window_manager

  start_show "$build_dir/invitation"
  expect_picture_at_size "$size" "$manager" "$still"
  [[ $apart == 0 ]] || fail "at $size ($manager) the first picture is not drawn at the screen's pixels ($apart pixels apart)"
  [[ -n "${INVITATION_TEST_SHOTS:-}" ]] && convert "$matching_grab" "$INVITATION_TEST_SHOTS/screen-$size-$manager.png"

  hold_escape
  [[ $show_status -eq 255 ]] || fail "ESC exit status $show_status at $size ($manager)"
  stop_window_manager
done

pass
