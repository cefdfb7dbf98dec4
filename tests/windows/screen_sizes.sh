#!/usr/bin/env bash
# Full screen under Wine is the whole desktop at its own pixels, with or
# without a window manager: the 4:3 picture stands pillarboxed or
# letterboxed in it as the capture tool draws it at that size, not a
# 1024x768 picture that SDL scales up, nor one left at 1024x768 in a
# corner of a bigger screen.
#
#   screen_sizes.sh ZIP BUILD_DIR
set -uo pipefail
zip=$1
build_dir=$2
source "$(dirname "$0")/common.bash"
install_show_fonts

# SIZE and the window manager, if any.
cases=(
  "1920x1080 none"
  "1920x1080 openbox"
  "1280x1024 none"
)
for case in "${cases[@]}"; do
  read -r size manager <<<"$case"
  # The first picture is alone and fully in from 5.5 to 7 seconds.
  still=$work_dir/pic1-$size.png
  capture --at 600 --size "$size" -o "$still"

  # Wine's services keep the display they started on: none may outlive it.
  stop_wine "$WINEPREFIX"
  stop_test_display
  test_display_size=$size
  use_own_display
  [[ $manager == openbox ]] && start_window_manager

  start_windows_show
  expect_picture_at_size "$size" "$manager" "$still"
  # The picture is a photograph, smooth enough that one drawn at 1024x768
  # and scaled up stays within the match limit; but the scaling blurs its
  # edges against the bars, hundreds of pixels at these sizes.
  less_than "$apart" 100 || fail "at $size ($manager) $apart pixels stand apart from the picture drawn at that size: scaled up?"
  [[ -n "${INVITATION_TEST_SHOTS:-}" ]] && convert "$matching_grab" "$INVITATION_TEST_SHOTS/windows-screen-$size-$manager.png"

  quit_with_escape
  stop_window_manager
done

pass
