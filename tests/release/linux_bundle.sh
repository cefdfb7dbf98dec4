#!/usr/bin/env bash
# The Linux archive unpacked into an empty folder: every library the program
# reaches, at link time and at run time (SDL2 and what it opens by name
# included), is one shipped beside it or one the system is trusted with, and
# the shipped ones are the ones used. The program runs from there on the
# test display, from another working directory and as ./invitation in its
# own folder.
#
#   linux_bundle.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
build_dir=$2
source "$(dirname "$0")/../e2e/common.bash"
source "$(dirname "$0")/../e2e/screen.bash"
source "$(dirname "$0")/../../scripts/base-libraries.bash"
# A display of its own: the test reads the whole screen back.
use_own_display
unset LD_LIBRARY_PATH LD_PRELOAD

name=duska-tarnik-3-invitation
unpacked=$work_dir/unpacked
mkdir -p "$unpacked"
tar -xzf "$release_dir/$name-linux-x86_64.tar.gz" -C "$unpacked" || fail "the archive does not unpack"
folder=$unpacked/$name-linux-x86_64
program=$folder/invitation

# Walks what each shipped file needs: every library is shipped or trusted,
# and nothing is shipped that nothing needs. The SDL 1.2 layer opens SDL2 by
# name at run time, so SDL2 is reached through it.
declare -A reached=()
reach() {
  local file=$1 soname
  for soname in $(needed_libraries "$file"); do
    is_base_library "$soname" && continue
    [[ -f "$folder/lib/$soname" ]] || fail "$soname, needed by $(basename "$file"), is neither shipped nor a base library"
    [[ -n "${reached[$soname]:-}" ]] && continue
    reached[$soname]=1
    reach "$folder/lib/$soname"
  done
}
reach "$program"
[[ -n "${reached[libSDL-1.2.so.0]:-}" && -f "$folder/lib/libSDL2-2.0.so.0" ]] || fail "SDL 1.2 or SDL2 is not shipped"
reached[libSDL2-2.0.so.0]=1
reach "$folder/lib/libSDL2-2.0.so.0"
for library in "$folder"/lib/*; do
  [[ -n "${reached[$(basename "$library")]:-}" ]] || fail "shipped but needed by nothing: $(basename "$library")"
done
echo "${#reached[@]} libraries shipped, all needed"

# No C++ or GCC runtime travels along, nor anything that would need one: the
# system's OpenGL driver must find the system's own. Of the OpenGL
# libraries the program needs only the one every system has.
for file in "$program" "$folder"/lib/*; do
  runtimes=$(runtimes_needed "$file")
  [[ -z "$runtimes" ]] || fail "$(basename "$file") needs $runtimes"
done
gl_needed=$(opengl_needed "$program")
[[ "$gl_needed" == libGL.so.1 ]] || fail "the program needs ${gl_needed:-no OpenGL library} instead of libGL.so.1 alone"
for face in LiberationSans-Regular.ttf LiberationSans-Bold.ttf; do
  [[ -s "$folder/fonts/$face" ]] || fail "fonts/$face is not shipped"
done

# The dynamic linker finds everything, and each shipped library in the
# folder rather than on the system. SDL2 is looked at for what it needs
# itself: what the system's libraries need in turn is found on the system
# when SDL2 stands alone, but the program has loaded the shipped copies
# first.
check_resolved() {
  local file=$1 only=$2 resolved soname arrow path
  resolved=$(ldd "$file") || fail "ldd failed on $(basename "$file")"
  grep -q "not found" <<<"$resolved" && fail "unresolved for $(basename "$file"):"$'\n'"$resolved"
  while read -r soname arrow path _; do
    [[ "$arrow" == "=>" && -f "$folder/lib/$soname" ]] || continue
    [[ -z "$only" ]] || grep -qxF "$soname" <<<"$only" || continue
    [[ "$path" == "$folder/lib/$soname" ]] || fail "$soname resolves to $path for $(basename "$file")"
  done <<<"$resolved"
}
check_resolved "$program" ""
check_resolved "$folder/lib/libSDL2-2.0.so.0" "$(needed_libraries "$folder/lib/libSDL2-2.0.so.0")"

# check_run_time_libraries DEBUG_LOG MAPS: each library the shipped files
# asked for at run time, by link or by dlopen, was a shipped one or a
# trusted one, and no library of the system's own was mapped in place of a
# shipped one.
check_run_time_libraries() {
  local log=$1 maps=$2 wanted requester soname path
  [[ -s "$log" ]] || fail "no dynamic linker log"
  grep -q "dynamically loaded by $folder/lib/libSDL-1.2.so.0" "$log" || fail "SDL2 was not loaded by the SDL 1.2 layer"
  while IFS=$'\t' read -r wanted requester; do
    [[ "$requester" == "$folder/"* ]] || continue
    soname=$(basename "$wanted")
    [[ -f "$folder/lib/$soname" ]] || is_base_library "$soname" ||
      fail "$soname, loaded for $(basename "$requester"), is neither shipped nor a base library"
  done < <(sed -nE 's/.*file=([^ ]+) \[[0-9]+\];  (needed|dynamically loaded) by ([^ ]+) .*/\1\t\3/p' "$log" | sort -u)
  grep -q "^$folder/lib/libSDL2-2.0.so.0$" "$maps" || fail "the shipped SDL2 is not mapped"
  while IFS= read -r path; do
    [[ "$path" == "$folder/"* ]] && continue
    soname=$(soname_of "$path")
    [[ -n "$soname" && -f "$folder/lib/$soname" ]] && fail "the system's $path is mapped in place of the shipped $soname"
  done <"$maps"
  return 0
}

# The first picture, fully in and alone, as the capture tool draws it.
pic1=$work_dir/pic1.png
env -u DISPLAY "$build_dir/invitation-capture" --at 600 -o "$pic1" >/dev/null || fail "no still of the first picture"

# From an empty working directory, by its full path.
LD_DEBUG=files LD_DEBUG_OUTPUT=$work_dir/ld start_show "$program"
wait_for_window || fail "no window appeared"
# The first picture is alone and fully in from 5.5 to 7 seconds of show
# time, counted from the end of loading.
grab_until_match "$work_dir/shots" "$pic1" 25
pic1_shown=$?
kill -0 "$show_pid" 2>/dev/null || fail "the show ended"
awk '$6 ~ /\.so/ { print $6 }' "/proc/$show_pid/maps" | sort -u >"$work_dir/maps"
hold_escape
echo "$grab_count screens against the first picture: closest mean difference $best_difference"
((pic1_shown == 0)) || fail "the first picture never filled the screen ($best_difference)"
[[ $show_status -eq 255 ]] || fail "ESC exit status $show_status"
expect_in_order "$show_out" \
  "Screen BPP: 24" "Renderer   : " \
  "Title set to: Duska Tarnik 3 Invitation! --- Application started ---" \
  "key 'escape' pressed.Application terminating..."
# The dynamic linker's log of the show itself, named by its process.
check_run_time_libraries "$work_dir/ld.$show_pid" "$work_dir/maps"
echo "$(wc -l <"$work_dir/maps") libraries mapped, $(grep -c "^$folder/" "$work_dir/maps") of them shipped"

# As ./invitation from its own folder.
run_count=$((run_count + 1))
show_out="$work_dir/out.$run_count"
show_err="$work_dir/err.$run_count"
(cd "$folder" && exec ./invitation >"$show_out" 2>"$show_err") &
show_pid=$!
wait_for_window || fail "./invitation: no window appeared"
sleep 1
hold_escape
[[ $show_status -eq 255 ]] || fail "./invitation: ESC exit status $show_status"
expect_in_order "$show_out" "--- Application started ---" "key 'escape' pressed.Application terminating..."

# On a system whose fontconfig offers no face with Arial's metrics (here,
# none at all), the shipped Liberation Sans is taken.
cat >"$work_dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><cachedir>$work_dir/font-cache</cachedir></fontconfig>
CONF
FONTCONFIG_FILE="$work_dir/fonts.conf" start_show "$program"
wait_for_window || fail "without system fonts: no window appeared"
sleep 1
fonts_mapped=$(awk '{ print $6 }' "/proc/$show_pid/maps" | grep -c "^$folder/fonts/LiberationSans-" || true)
hold_escape
[[ $show_status -eq 255 ]] || fail "without system fonts: ESC exit status $show_status"
grep -q "Error loading font" "$show_err" && fail "without system fonts: the shipped fonts did not load"
((fonts_mapped > 0)) || fail "without system fonts: the shipped fonts are not the ones read"
echo "without system fonts: $fonts_mapped mappings of the shipped fonts"

pass
