#!/usr/bin/env bash
# Makes every file of a release, in dist/ unless told otherwise:
#
#   duska-tarnik-3-invitation-win64.zip            the Windows build
#   duska-tarnik-3-invitation-web.zip              the build for web browsers
#   duska-tarnik-3-invitation-linux-x86_64.tar.gz  the Linux build with the
#                                                  libraries it needs
#   duska-tarnik-3-invitation-1080p60.mp4          the whole show as a video
#   duska-tarnik-3-invitation.png                  the title, 1920x1080
#   duska-tarnik-3-invitation.txt                  the info text
#   SHA256SUMS                                     checksums of the above
#
#   scripts/release.sh [--quick] [--out DIR]
#
# --quick makes a two-second video instead of the whole show (for the
# tests); --out writes the set into DIR instead of dist/. The Linux build is
# made apart from the normal one, in build-release/, with its C++ libraries
# and the C++ and GCC runtimes linked into the program
# (scripts/build-linux-libraries.sh builds those Debian has no static
# archive of): the archive carries only C libraries, so a newer system's
# OpenGL driver, C++ itself, finds the system's own runtime.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/release.sh [--quick] [--out DIR]" >&2
  exit 2
}

quick=false
out=$root/dist
while (($# > 0)); do
  case "$1" in
    --quick) quick=true ;;
    --out)
      (($# > 1)) || usage
      out=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

name=duska-tarnik-3-invitation
windows_zip=$name-win64.zip
web_zip=$name-web.zip
linux_name=$name-linux-x86_64
linux_tarball=$linux_name.tar.gz
video=$name-1080p60.mp4
still=$name.png
info=$name.txt
build_dir=$root/build-release
liberation_fonts=/usr/share/fonts/truetype/liberation2

# The set, in the order the info text lists it.
release_files=("$windows_zip" "$linux_tarball" "$web_zip" "$video" "$still" "$info")
declare -A about=(
  [$windows_zip]="the show for Windows"
  [$linux_tarball]="the show for Linux"
  [$web_zip]="the show for web browsers"
  [$video]="the whole show as a video"
  [$still]="the title, 1920x1080"
  [$info]="this text"
  [SHA256SUMS]="checksums of the above"
)

# The title moment: the band picture fully in, the two title words at full
# inversion, the bars rising.
title_time=3650

started=$SECONDS
step() {
  local elapsed=$((SECONDS - started))
  printf '\n[%d:%02d] %s\n' $((elapsed / 60)) $((elapsed % 60)) "$*"
}

source scripts/base-libraries.bash

step "Installing what is missing"
scripts/install-deps.sh release

[[ -x scripts/build-windows.sh ]] || {
  echo "release.sh: scripts/build-windows.sh is missing; the Windows build is part of a release" >&2
  exit 1
}

for file in "${release_files[@]}" SHA256SUMS; do
  rm -f "${out:?}/$file"
done

step "Building the Linux release's static libraries (scripts/build-linux-libraries.sh)"
libraries_log=$(mktemp)
scripts/build-linux-libraries.sh | tee "$libraries_log"
release_prefixes=$(sed -n 's/^prefixes=//p' "$libraries_log" | tail -n1)
rm -f "$libraries_log"
[[ -n "$release_prefixes" ]] || {
  echo "release.sh: scripts/build-linux-libraries.sh named no library folders" >&2
  exit 1
}

step "Building the Linux release in build-release/"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=OFF \
  -DINVITATION_RELEASE_PREFIXES="$release_prefixes" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target invitation invitation-capture invitation-pages

# --- The Linux folder: the show, the libraries it needs and the info text ---

stage=$build_dir/stage
folder=$stage/$linux_name
rm -rf "$stage"
mkdir -p "$folder/lib"

# resolve FILE SONAME: where the system finds SONAME for FILE. (The awk
# scripts here read to the end: one that left early would break the pipe.)
resolve() {
  ldd "$1" | awk -v want="$2" '$1 == want && $2 == "=>" && !found { print $3; found = 1 }'
}

# Ships FILE's libraries that the system may lack, and theirs in turn. Each
# shipped library finds its own beside itself, the program in lib/.
declare -A shipped=()
ship_needs_of() {
  local file=$1 soname path
  for soname in $(needed_libraries "$file"); do
    is_base_library "$soname" && continue
    [[ -n "${shipped[$soname]:-}" ]] && continue
    path=$(resolve "$file" "$soname")
    [[ -n "$path" && -f "$path" ]] || {
      echo "release.sh: $soname (needed by $file) is not on this system" >&2
      exit 1
    }
    shipped[$soname]=1
    cp -L "$path" "$folder/lib/$soname"
    chmod 644 "$folder/lib/$soname"
    patchelf --set-rpath '$ORIGIN' "$folder/lib/$soname"
    ship_needs_of "$path"
  done
}

step "Gathering the libraries"
cp "$build_dir/invitation" "$folder/invitation"
strip --strip-unneeded "$folder/invitation"
patchelf --set-rpath '$ORIGIN/lib' "$folder/invitation"
ship_needs_of "$build_dir/invitation"
# The SDL 1.2 library is a layer over SDL2, which it opens only at run time,
# by name, from the places its own run path names: nothing lists it as
# needed.
sdl2=$(PATH=$PATH:/sbin:/usr/sbin ldconfig -p | awk '$1 == "libSDL2-2.0.so.0" && /x86-64/ && !found { print $NF; found = 1 }')
[[ -n "$sdl2" ]] || {
  echo "release.sh: libSDL2-2.0.so.0 is not on this system" >&2
  exit 1
}
shipped[libSDL2-2.0.so.0]=1
cp -L "$sdl2" "$folder/lib/libSDL2-2.0.so.0"
chmod 644 "$folder/lib/libSDL2-2.0.so.0"
patchelf --set-rpath '$ORIGIN' "$folder/lib/libSDL2-2.0.so.0"
ship_needs_of "$sdl2"
ls "$folder/lib"

# What the system's OpenGL driver loads must be the system's own: no C++ or
# GCC runtime of ours, and no library of ours that would need one.
for file in "$folder/invitation" "$folder"/lib/*; do
  runtimes=$(runtimes_needed "$file")
  [[ -z "$runtimes" ]] || {
    echo "release.sh: $(basename "$file") needs $runtimes; the release must not carry a C++ or GCC runtime" >&2
    exit 1
  }
done
# Of the OpenGL libraries, only the one every system has.
gl_needed=$(opengl_needed "$folder/invitation")
[[ "$gl_needed" == libGL.so.1 ]] || {
  echo "release.sh: the program needs ${gl_needed:-no OpenGL library} instead of libGL.so.1 alone" >&2
  exit 1
}

# Liberation Sans, made to Arial's metrics, for systems whose fontconfig
# offers no such face.
mkdir -p "$folder/fonts"
for face in LiberationSans-Regular.ttf LiberationSans-Bold.ttf; do
  cp "$liberation_fonts/$face" "$folder/fonts/$face"
done
cp /usr/share/doc/fonts-liberation2/copyright "$folder/fonts/LICENSE.txt"
chmod 644 "$folder/fonts"/*

# The newest glibc symbol version any shipped file asks for is the oldest
# glibc the release runs on.
glibc=$(for file in "$folder/invitation" "$folder"/lib/*; do objdump -p "$file"; done |
  grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
echo "needs glibc $glibc or newer"

# --- The Windows and web builds ---

# build_zip SCRIPT ZIP: runs SCRIPT --zip, which always writes dist/ZIP, and
# moves the zip into the set. Made for another folder, a zip already in
# dist/ is kept as it was.
built_zip=""
kept_zip=""
restore_kept_zip() {
  if [[ -n "$kept_zip" ]]; then
    mv -f "$kept_zip" "$built_zip"
    kept_zip=""
  fi
}
build_zip() {
  local script=$1 zip=$2
  built_zip=$root/dist/$zip
  trap restore_kept_zip EXIT
  if [[ "$out" != "$root/dist" && -e "$built_zip" ]]; then
    kept_zip=$(mktemp "$out/.kept-zip.XXXXXX")
    mv -f "$built_zip" "$kept_zip"
  fi
  "$script" --zip
  [[ -s "$built_zip" ]] || {
    echo "release.sh: $script --zip made no $built_zip" >&2
    exit 1
  }
  if [[ "$out" != "$root/dist" ]]; then
    mv -f "$built_zip" "$out/$zip"
  fi
  restore_kept_zip
  trap - EXIT
}

step "Building the Windows release (scripts/build-windows.sh --zip)"
build_zip scripts/build-windows.sh "$windows_zip"

step "Building the web release (scripts/build-web.sh --zip)"
build_zip scripts/build-web.sh "$web_zip"

# --- The info text ---

step "Writing the info text"

windows_program=$(unzip -Z1 "$out/$windows_zip" | awk 'tolower($0) ~ /\.exe$/ && !found { print; found = 1 }')
windows_program=${windows_program##*/}
windows_program=${windows_program:-the program}

# The reader's pages in plain ASCII: letters with marks lose them.
page_text() {
  "$build_dir/invitation-pages" "$1" | LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT
}

# Indents by two and folds lines longer than the text's width at a space;
# a folded line goes on under its own indent and two more. Runs of empty
# lines become one, and none is left at either end.
indent_and_fold() {
  awk -v width=78 '
    /^[ \t]*$/ { if (printed) pending = 1; next }
    {
      if (pending) print ""
      pending = 0; printed = 1
      line = "  " $0
      match(line, /^ */)
      indent = substr(line, 1, RLENGTH) "  "
      while (length(line) > width) {
        cut = width + 1
        while (cut > length(indent) && substr(line, cut, 1) != " ") cut--
        if (cut <= length(indent)) cut = width + 1
        print substr(line, 1, cut - 1)
        rest = substr(line, cut)
        sub(/^ +/, "", rest)
        line = indent rest
      }
      print line
    }'
}

# A page without its last line, the reader's own page number and key prompt.
page_body() {
  page_text "$1" | sed '$d'
}

heading() {
  printf '\n  ---[ %s ]%s\n\n' "$1" "$(printf '%*s' $((70 - ${#1})) '' | tr ' ' '-')"
}

write_info() {
  cat <<'EOF'

                      ____   _   _  ____   _  __    _
                     |  _ \ | | | |/ ___| | |/ /   / \
                     | | | || | | |\___ \ | ' /   / _ \
                     | |_| || |_| | ___) || . \  / ___ \
                     |____/  \___/ |____/ |_|\_\/_/   \_\

              _____     _     ____   _   _  ___  _  __    _____
             |_   _|   / \   |  _ \ | \ | ||_ _|| |/ /   |___ /
               | |    / _ \  | |_) ||  \| | | | | ' /      |_ \
               | |   / ___ \ |  _ < | |\  | | | | . \     ___) |
               |_|  /_/   \_\|_| \_\|_| \_||___||_|\_\   |____/

                      - - -  the invitation  - - -
EOF
  heading "the party"
  for page in 1 2 3; do
    page_body "$page"
  done | indent_and_fold

  heading "the invitation"
  indent_and_fold <<'EOF'
A real-time invitation in OpenGL with its own tracker music. A fifty-second
intro of pictures fading in and out, phrases zooming, two title words
inverting the picture and spectrum bars dancing to the music; then four
pages of text to read over a backdrop. It runs full screen at 1024x768.
EOF

  heading "keys"
  indent_and_fold <<'EOF'
SPACE   turn the page (held, it keeps turning); in a browser, a tap on
        the picture does the same
F       full screen on and off (in a browser)
ESC     quit at any time
EOF

  heading "what it needs"
  indent_and_fold <<EOF
Windows: 64-bit Windows 10 or 11 with an OpenGL driver. Unzip, start
         $windows_program.

Linux:   x86-64, glibc $glibc or newer, OpenGL (libGL.so.1), X11 (or
         XWayland), and the libraries every desktop has: ALSA, PulseAudio
         or PipeWire, fontconfig, FreeType, zlib and expat. Everything else
         comes along in lib/ or inside the program. Unpack, then start
         ./invitation in the unpacked folder (or by its path from
         anywhere). The text is drawn in Arial or a font made to its
         measures that fontconfig offers in its place, else in the
         Liberation Sans that comes along in fonts/ (SIL Open Font
         License, fonts/LICENSE.txt).

Browser: any current browser with WebAssembly and WebGL (Firefox,
         Chrome, Edge, Safari). Put the files of $web_zip
         on any web server and open index.html there; nothing is loaded
         from anywhere else. On your own machine, run
           python3 -m http.server 8000 --bind 127.0.0.1
         in the unzipped folder and open http://127.0.0.1:8000/ (browsers
         do not run it from a file: link). Click or press a key to start.

All three play the music on the default sound device and run silent
without one.
EOF

  heading "files"
  for file in "${release_files[@]}" SHA256SUMS; do
    printf '  %-47s%s\n' "$file" "${about[$file]}"
  done

  heading "credits"
  page_body 4 | indent_and_fold
  printf '\n%78s\n' "- the Duska Tarnik crew -"
}
write_info >"$out/$info"
cp "$out/$info" "$folder/$info"

step "Packing $linux_tarball"
# The same files give the same archive: fixed owner, order and times.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 0)
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
  -C "$stage" -cf - "$linux_name" | gzip -9n >"$out/$linux_tarball"
tar -tzf "$out/$linux_tarball" | sed 's/^/  /'

# --- Pictures ---

step "Drawing the title still ($still)"
"$build_dir/invitation-capture" --at "$title_time" --size 1920x1080 -o "$out/$still"

# Each page rests from its start until SPACE: its lines slide in 15
# hundredths apart and settle 2.6 seconds after they start moving, then
# 0.6 seconds for each line with text on it to read. The page then sinks for
# 2.56 seconds before the next one enters. After the fourth page comes the
# first again, shown until it has settled and a little longer.
space_times=()
page_start=5000
for page in 1 2 3 4; do
  read -r lines text_lines < <(page_text "$page" | awk '{ n++ } /[^ ]/ { t++ } END { print n, t }')
  rest=$((260 + 15 * lines + 60 * text_lines))
  space_times+=($((page_start + rest)))
  page_start=$((page_start + rest + 260))
done
read -r lines _ < <(page_text 1 | awk '{ n++ } /[^ ]/ { t++ } END { print n, t }')
end_time=$((page_start + 260 + 15 * lines + 300))
space_list=$(
  IFS=,
  echo "${space_times[*]}"
)

if $quick; then
  # Two seconds around the title moment, so that the video can be held
  # against the still.
  step "Rendering a two-second video ($video)"
  "$build_dir/invitation-capture" --from $((title_time - 100)) --to $((title_time + 100)) --fps 60 \
    --size 1920x1080 -o "$out/$video"
else
  step "Rendering the whole show ($video): $((end_time / 100)) seconds, SPACE at $space_list"
  "$build_dir/invitation-capture" --from 0 --to "$end_time" --fps 60 --size 1920x1080 \
    --space "$space_list" -o "$out/$video"
fi

step "Checksums"
(cd "$out" && sha256sum "${release_files[@]}" >SHA256SUMS && cat SHA256SUMS)

step "Done: $out"
ls -l "$out"
