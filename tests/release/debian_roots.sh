#!/usr/bin/env bash
# The Linux archive on Debian 12, 13 and unstable as a desktop has them:
# unpacked into a minimal root of each suite (scripts/debian-roots.sh) and
# started there with chroot on the test display. On each, the first picture
# comes as the capture tool draws it, page 1 of the reader stands over its
# backdrop, a held ESC ends the show with status 255 and the log says so;
# the OpenGL driver and the C++ runtime it loads are the system's, and each
# library the archive ships is the archive's copy.
#
# Then the same archive with the build machine's C++ and GCC runtimes put
# back into lib/ and the program linked against them, as it was before it
# carried its C++ inside: the newer suites' Mesa, built with a newer GCC,
# cannot load beside that older runtime, so no GL visual is found and the
# show ends without a window. On Debian 12 that runtime is the system's own and
# the show runs, which tells that failure from one of the harness.
#
#   debian_roots.sh RELEASE_DIR BUILD_DIR
#
# Needs root, for debootstrap, chroot and mount. INVITATION_ROOT_SUITES
# names fewer suites (default "bookworm trixie sid");
# INVITATION_TEST_SHOTS=DIR keeps a screenshot of each suite's first
# picture and page 1.
set -uo pipefail
release_dir=$1
build_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/common.bash"
source "$here/../e2e/screen.bash"
source "$here/../../scripts/base-libraries.bash"
[[ $(id -u) -eq 0 ]] || fail "the Debian roots need root (debootstrap, chroot, mount)"
use_own_display
unset LD_LIBRARY_PATH LD_PRELOAD

name=duska-tarnik-3-invitation
archive=$release_dir/$name-linux-x86_64.tar.gz
[[ -f "$archive" ]] || fail "no $archive"
read -r -a suites <<<"${INVITATION_ROOT_SUITES:-bookworm trixie sid}"
system_lib=/usr/lib/x86_64-linux-gnu
# The runtimes of the machine that builds the release.
old_runtime=("$system_lib/libstdc++.so.6" "$system_lib/libgcc_s.so.1")

pic1=$work_dir/pic1.png
page1=$work_dir/page1.png
env -u DISPLAY "$build_dir/invitation-capture" --at 600 -o "$pic1" >/dev/null || fail "no still of the first picture"
env -u DISPLAY "$build_dir/invitation-capture" --at 5900 --fps 10 -o "$page1" >/dev/null || fail "no still of page 1"

# The roots lie outside work_dir, and each goes only once nothing is
# mounted inside it: removing a root with the machine's /dev bound into it
# would remove the machine's devices.
roots_dir=$(mktemp -d /tmp/invitation-roots.XXXXXX)
root=""
remove_root() {
  [[ -n "$1" && -d "$1" ]] || return 0
  if [[ -n "$show_pid" ]] && kill -0 "$show_pid" 2>/dev/null; then
    kill -KILL "$show_pid" 2>/dev/null
    wait "$show_pid" 2>/dev/null
  fi
  if awk -v dir="$1/" 'index($5 "/", dir) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "FAIL: still mounted inside $1, so it is left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}
exit_hooks+=('remove_root "$root"; rmdir "$roots_dir" 2>/dev/null')

# start_in_root PROGRAM: starts PROGRAM (a path inside the root) with
# chroot, in a mount namespace of its own: /proc, /dev and the X server's
# socket folder are mounted in there for the show alone and go away with
# it, however it ends. Only the variables of the test display pass.
start_in_root() {
  start_show unshare --mount --propagation private -- sh -ec '
    mount -t proc proc "$1/proc"
    mount --bind /dev "$1/dev"
    mount --bind /tmp/.X11-unix "$1/tmp/.X11-unix"
    exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$2" \
      LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy "$3"' sh "$root" "$DISPLAY" "$1"
}

# check_maps SUITE FOLDER: the libraries the running show has mapped, read
# as paths inside the root. Mesa's driver and the C++ runtime are the
# system's; every library the archive ships is mapped from the archive.
check_maps() {
  local suite=$1 folder=$2 path soname maps
  maps=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$show_pid/maps" | sort -u) || fail "$suite: no maps of the show"
  [[ -n "$maps" ]] || fail "$suite: no maps of the show"
  while IFS= read -r path; do
    [[ "$path" == "$root/"* ]] || fail "$suite: $path is mapped from outside the root"
  done <<<"$maps"
  maps=$(sed "s|^$root||" <<<"$maps")
  grep -qE "^$system_lib/(libgallium[^/]*\\.so|dri/[^/]*_dri\\.so)\$" <<<"$maps" ||
    fail "$suite: no Mesa driver of the system's is mapped:"$'\n'"$maps"
  grep -qE "^$system_lib/libstdc\\+\\+\\.so\\.6" <<<"$maps" ||
    fail "$suite: the system's C++ runtime is not mapped:"$'\n'"$maps"
  grep -E "^$folder/lib/(libstdc\\+\\+|libgcc_s)" <<<"$maps" &&
    fail "$suite: a C++ or GCC runtime of the archive's is mapped"
  for soname in libSDL-1.2.so.0 libSDL2-2.0.so.0; do
    grep -qxF "$folder/lib/$soname" <<<"$maps" || fail "$suite: the archive's $soname is not mapped"
  done
  while IFS= read -r path; do
    [[ "$path" == "$folder/"* ]] && continue
    soname=$(soname_of "$root$path")
    [[ -n "$soname" && -f "$root$folder/lib/$soname" ]] &&
      fail "$suite: the system's $path is mapped in place of the archive's $soname"
  done <<<"$maps"
  echo "$suite: $(wc -l <<<"$maps") libraries mapped, $(grep -c "^$folder/" <<<"$maps") of them the archive's;" \
    "Mesa's $(grep -oE "(libgallium[^/]*|[^/]*_dri)\\.so\$" <<<"$maps" | head -n1) and" \
    "$(grep -oE "libstdc\\+\\+\\.so\\.6[.0-9]*\$" <<<"$maps" | head -n1) from the system"
}

page1_shown() {
  page_rests "$1" "$page1"
}

for suite in "${suites[@]}"; do
  echo "--- $suite"
  tarball=$("$here/../../scripts/debian-roots.sh" "$suite") || fail "$suite: no root to run in"
  root=$roots_dir/$suite
  mkdir -p "$root"
  zstd -dcq "$tarball" | tar --numeric-owner -xf - -C "$root" || fail "$suite: $tarball does not unpack"
  mkdir -p "$root/tmp/.X11-unix" "$root/opt/release" "$root/opt/old-runtime"
  tar -xzf "$archive" -C "$root/opt/release" || fail "the archive does not unpack"
  folder=/opt/release/$name-linux-x86_64
  old_folder=/opt/old-runtime/$name-linux-x86_64
  # As the old archive had it: the runtimes in lib/ and the program linked
  # against them, so that they are loaded before the OpenGL driver asks
  # for its own.
  cp -a "$root$folder" "$root$old_folder" && cp -L "${old_runtime[@]}" "$root$old_folder/lib/" &&
    patchelf --add-needed libstdc++.so.6 --add-needed libgcc_s.so.1 "$root$old_folder/invitation" ||
    fail "could not put the old runtime into a copy of the archive"
  echo "$suite: $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${Version}  ' libgl1-mesa-dri libstdc++6)"

  # The first picture is alone and fully in from 5.5 to 7 seconds of show
  # time, counted from the end of loading, which a busy machine makes slow.
  # There, too, neither a frame nor a grab may fall into that second and a
  # half: one more run tells that from a picture that is not the capture
  # tool's.
  for attempt in 1 2; do
    start_in_root "$folder/invitation"
    wait_for_window || fail "$suite: no window appeared"
    grab_until_match "$work_dir/shots" "$pic1" 45
    pic1_shown=$?
    echo "$suite: $grab_count screens against the first picture, closest mean difference $best_difference"
    ((pic1_shown == 0)) && break
    ((attempt == 1)) || fail "$suite: the first picture never filled the screen ($best_difference)"
    hold_escape
  done
  [[ -n "${INVITATION_TEST_SHOTS:-}" ]] && convert "$matching_grab" "$INVITATION_TEST_SHOTS/$suite-pic1.png"
  kill -0 "$show_pid" 2>/dev/null || fail "$suite: the show ended"
  check_maps "$suite" "$folder"
  # The reader starts at 50 seconds; page 1's last line is in at 56.
  wait_for_screen 90 page1_shown ||
    fail "$suite: page 1 never stood over the backdrop (text rows '$rows', the still's '$still_rows'; backdrop difference $backdrop)"
  echo "$suite: page 1 text rows $rows as in the still, backdrop difference $backdrop"
  [[ -n "${INVITATION_TEST_SHOTS:-}" ]] && cp "$screen" "$INVITATION_TEST_SHOTS/$suite-page1.png"
  hold_escape
  [[ $show_status -eq 255 ]] || fail "$suite: ESC exit status $show_status"
  expect_in_order "$show_out" "${start_up_log[@]}" "$escape_log"

  start_in_root "$old_folder/invitation"
  case $suite in
    bookworm)
      wait_for_window || fail "$suite: with the build machine's runtime in lib/, no window appeared"
      hold_escape
      [[ $show_status -eq 255 ]] || fail "$suite: with the build machine's runtime in lib/, ESC exit status $show_status"
      echo "$suite: with the build machine's runtime in lib/ the show runs, as that runtime is the system's"
      ;;
    *)
      wait_for_window &&
        fail "$suite: the show ran with the build machine's runtime in lib/, which this test is there to see fail"
      wait_for_exit
      grep -q "Couldn't set GL mode: Couldn't find matching GLX visual" "$show_out" ||
        fail "$suite: with the build machine's runtime in lib/ the show ended without the GL mode failure"
      echo "$suite: with the build machine's runtime in lib/: \"$(grep -m1 -o "Couldn't set GL mode: [^.]*visual" "$show_out")\", no window, status $show_status"
      ;;
  esac
  remove_root "$root" || fail "$suite: the root could not be removed"
  root=""
done

pass
