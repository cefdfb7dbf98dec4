# Helpers that read the test display back, for tests that hold the show's
# screen against the capture tool's stills. Sourced after common.bash.
#
# Where a helper takes a PICTURE, a file is read; without one the screen is
# grabbed. Text is the only thing the show draws in white: the pictures are
# grey but never both that bright and in the reader, and the backdrop and
# the bars carry little blue, so bright blue stands for text.

# A grab matches a still when their mean difference is below this.
match_limit=0.01

# picture_or_screen [PICTURE]: prints PICTURE, or grabs the screen into a
# file of the test's own and prints that.
picture_or_screen() {
  if [[ -n "${1:-}" ]]; then
    echo "$1"
  else
    import -window root "$work_dir/screen.png"
    echo "$work_dir/screen.png"
  fi
}

# Mean absolute difference of two pictures of one size, 0 to 1.
difference() {
  local value
  value=$(compare -metric MAE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\))$/\1/p')
  echo "${value:-1}"
}

# How many pixels of two pictures of one size differ by more than a
# rounding's worth; a picture drawn at another size and scaled differs
# along every edge.
pixels_apart() {
  compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1
}

# less_than A B: whether the number A is below B.
less_than() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'
}

# text_rows [PICTURE]: the top and the bottom screen row (from the top,
# the bottom one exclusive) of the white text, or nothing without any.
text_rows() {
  local box
  box=$(convert "$(picture_or_screen "${1:-}")" -channel B -separate +channel -threshold 75% -format %@ info: 2>/dev/null)
  # box is WxH+X+Y; an empty picture gives a box of no height.
  local h=${box#*x}
  h=${h%%+*}
  local y=${box##*+}
  ((h > 0)) && echo "$y $((y + h))"
}

# The lowest screen row that holds white text, 0 without any.
lowest_text_row() {
  local rows
  rows=$(text_rows "${1:-}")
  if [[ -n "$rows" ]]; then
    echo "${rows#* }"
  else
    echo 0
  fi
}

# Share of the picture that is white text, 0 to 1.
text_share() {
  convert "$(picture_or_screen "${1:-}")" -channel B -separate +channel -threshold 75% -format '%[fx:mean]' info:
}

# Mean brightness, 0 to 1.
screen_mean() {
  convert "$(picture_or_screen "${1:-}")" -colorspace Gray -format '%[fx:mean]' info:
}

# backdrop_difference PICTURE STILL: the mean difference of the two in the
# upper 460 rows, leaving out the text of either and a few pixels around it
# (page lines sway sideways, so they stand apart in any two pictures). The
# bars, drawn up from the bottom, stay below those rows.
backdrop_difference() {
  local a="$work_dir/backdrop-a.png" b="$work_dir/backdrop-b.png" mask="$work_dir/backdrop-mask.png"
  convert "$1" -crop 1024x460+0+0 +repage "$a"
  convert "$2" -crop 1024x460+0+0 +repage "$b"
  convert \( "$a" -channel B -separate +channel \) \( "$b" -channel B -separate +channel \) \
    -compose Lighten -composite -threshold 20% -morphology Dilate Disk:3 "$mask"
  local masked share
  masked=$(convert "$a" "$b" -compose Difference -composite -colorspace Gray \( "$mask" -negate \) \
    -compose Multiply -composite -format '%[fx:mean]' info:)
  share=$(convert "$mask" -format '%[fx:mean]' info:)
  awk -v m="$masked" -v s="$share" 'BEGIN { print (s < 0.9 ? m / (1 - s) : 1) }'
}

# page_rests PICTURE STILL: whether the reader's page stands in PICTURE as
# in STILL, at rest: its lines sway sideways only, so their text spans the
# still's rows (within two pixels) whenever they are all in, and the
# backdrop around them is the still's. Sets rows, still_rows and backdrop
# for a failure's message.
page_rests() {
  rows=$(text_rows "$1")
  still_rows=$(text_rows "$2")
  backdrop=$(backdrop_difference "$1" "$2")
  [[ -n "$rows" && -n "$still_rows" ]] || return 1
  local top=${rows% *} bottom=${rows#* } want_top=${still_rows% *} want_bottom=${still_rows#* }
  ((top - want_top <= 2 && want_top - top <= 2 && bottom - want_bottom <= 2 && want_bottom - bottom <= 2)) &&
    less_than "$backdrop" "$match_limit"
}

# grab_until_match DIR STILL SECONDS: grabs the whole screen into DIR over
# and over while the show runs, until STILL has come and gone again (a grab
# matched it and a later one no longer does) or SECONDS have passed. The
# grabs are held against the still in the background as they land, so that
# a slow comparison cannot make them miss a picture that is on the screen
# for a moment only. Sets best_difference (the closest grab's mean
# difference), grab_count and, after a match, matching_grab (the closest
# grab's file); succeeds on a match.
grab_until_match() {
  local dir=$1 still=$2 seconds=$3
  rm -rf "$dir"
  mkdir -p "$dir"
  (
    next=1
    best=1
    while :; do
      if [[ -f "$dir/$next.ppm" ]]; then
        value=$(difference "$dir/$next.ppm" "$still")
        if less_than "$value" "$best"; then
          best=$value
          mv "$dir/$next.ppm" "$dir/closest.ppm"
        else
          rm -f "$dir/$next.ppm"
        fi
        echo "$best" >"$dir/best"
        if less_than "$value" "$match_limit"; then
          touch "$dir/matched"
        elif [[ -f "$dir/matched" ]]; then
          touch "$dir/gone"
          exit 0
        fi
        next=$((next + 1))
      elif [[ -f "$dir/done" ]]; then
        exit 0
      else
        sleep 0.05
      fi
    done
  ) &
  local checker=$!
  extra_pids+=("$checker")
  local deadline=$((SECONDS + seconds))
  grab_count=0
  while ((SECONDS < deadline)) && [[ ! -f "$dir/gone" ]] && kill -0 "$show_pid" 2>/dev/null; do
    # Named only once complete, for the comparison to take.
    import -window root "$dir/grab.ppm" || break
    grab_count=$((grab_count + 1))
    mv "$dir/grab.ppm" "$dir/$grab_count.ppm"
  done
  touch "$dir/done"
  wait "$checker"
  best_difference=$(cat "$dir/best" 2>/dev/null)
  best_difference=${best_difference:-1}
  matching_grab=""
  [[ -f "$dir/matched" ]] && matching_grab=$dir/closest.ppm
  [[ -n "$matching_grab" ]]
}

# expect_picture_at_size SIZE MANAGER STILL: waits for the show's window
# and for STILL, the capture tool's first picture at the screen's SIZE, on
# the screen (MANAGER names the window manager, for the messages), and says
# how close it came; fails the test when the picture never came. Sets apart:
# how many pixels the closest grab has apart from STILL.
expect_picture_at_size() {
  local size=$1 manager=$2 still=$3
  wait_for_window || fail "no window appeared at $size ($manager)"
  grab_until_match "$work_dir/shots" "$still" 40
  local matched=$?
  apart=""
  ((matched == 0)) && apart=$(pixels_apart "$matching_grab" "$still")
  echo "$size, window manager $manager: $grab_count screens, closest mean difference $best_difference," \
    "${apart:-?} pixels apart ($(xwininfo -id "$window_id" | awk '/geometry/ { print "window " $2 }'))"
  ((matched == 0)) || fail "at $size ($manager) the screen never showed the first picture as drawn at that size"
}

# wait_for_screen SECONDS CHECK: grabs the screen until the function CHECK,
# given the grab's file, succeeds, for at most SECONDS while the show runs.
# The last grab stays in $screen.
wait_for_screen() {
  local deadline=$((SECONDS + $1)) check=$2
  screen=$work_dir/screen.png
  while ((SECONDS < deadline)); do
    kill -0 "$show_pid" 2>/dev/null || return 1
    import -window root "$screen" && "$check" "$screen" && return 0
    sleep 0.5
  done
  return 1
}
