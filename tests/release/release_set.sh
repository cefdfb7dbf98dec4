#!/usr/bin/env bash
# The release set: every file there and listed in SHA256SUMS with its right
# sum, and the two archives holding what they should and nothing more.
#
#   release_set.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
build_dir=$2
source "$(dirname "$0")/../e2e/common.bash"
source "$(dirname "$0")/../../scripts/base-libraries.bash"

name=duska-tarnik-3-invitation
files=("$name-win64.zip" "$name-linux-x86_64.tar.gz" "$name-web.zip" "$name-1080p60.mp4" "$name.png" "$name.txt")

for file in "${files[@]}" SHA256SUMS; do
  [[ -s "$release_dir/$file" ]] || fail "missing or empty: $file"
done

# One line a file, in sha256sum's own form, by name alone.
sums=$release_dir/SHA256SUMS
bad_line=$(grep -Ev '^[0-9a-f]{64}  [^/ ]+$' "$sums") && fail "not a checksum line: $bad_line"
listed=$(awk '{ print $2 }' "$sums" | sort)
expected=$(printf '%s\n' "${files[@]}" | sort)
[[ "$listed" == "$expected" ]] || fail "SHA256SUMS lists:"$'\n'"$listed"
(cd "$release_dir" && sha256sum --quiet --strict -c SHA256SUMS) || fail "a checksum does not match"

info=$release_dir/$name.txt

# The Linux archive: one folder with the program, the info text, the
# libraries, each under the name the program asks for it by, and the
# fallback fonts with their licence.
folder=$name-linux-x86_64
listing=$(tar -tzf "$release_dir/$name-linux-x86_64.tar.gz") || fail "the Linux archive does not open"
while IFS= read -r entry; do
  case "$entry" in
    "$folder/" | "$folder/invitation" | "$folder/$name.txt" | "$folder/lib/" | "$folder/fonts/") ;;
    "$folder"/lib/lib*.so.[0-9]*) ;;
    "$folder/fonts/LiberationSans-Regular.ttf" | "$folder/fonts/LiberationSans-Bold.ttf" | \
      "$folder/fonts/LICENSE.txt") ;;
    *) fail "unexpected in the Linux archive: $entry" ;;
  esac
done <<<"$listing"
for entry in "$folder/invitation" "$folder/$name.txt" "$folder/lib/libSDL2-2.0.so.0" \
  "$folder/fonts/LiberationSans-Regular.ttf" "$folder/fonts/LiberationSans-Bold.ttf" "$folder/fonts/LICENSE.txt"; do
  grep -qxF "$entry" <<<"$listing" || fail "missing from the Linux archive: $entry"
done
unpacked=$work_dir/linux
mkdir -p "$unpacked"
tar -xzf "$release_dir/$name-linux-x86_64.tar.gz" -C "$unpacked" || fail "the Linux archive does not unpack"
[[ -x "$unpacked/$folder/invitation" ]] || fail "the program is not executable"
cmp -s "$unpacked/$folder/$name.txt" "$info" || fail "the info text in the Linux archive differs"
for library in "$unpacked/$folder"/lib/*; do
  soname=$(soname_of "$library")
  [[ "$soname" == "$(basename "$library")" ]] || fail "$(basename "$library") is not named by its soname ($soname)"
done

# The Windows archive: as the Windows build makes it, the program and its
# two libraries with their readme, all at the top.
zip_file=$release_dir/$name-win64.zip
unzip -tq "$zip_file" >/dev/null || fail "the Windows archive is damaged"
zip_listing=$(unzip -Z1 "$zip_file" | sort)
expected_zip=$(printf '%s\n' README.txt SDL.dll SDL2.dll invitation.exe | sort)
[[ "$zip_listing" == "$expected_zip" ]] || fail "the Windows archive holds:"$'\n'"$zip_listing"
# Windows programs and libraries, not something else under their name.
for entry in SDL.dll SDL2.dll invitation.exe; do
  [[ "$(unzip -p "$zip_file" "$entry" | head -c 2)" == "MZ" ]] || fail "not a Windows program: $entry"
done

# The web archive: the page, its still, the program and its data at the top,
# those two gzip'd and again in scripts (for the page opened as a file),
# with the readme that names the font inside; the page asks for nothing the
# archive does not hold.
web_zip=$release_dir/$name-web.zip
unzip -tq "$web_zip" >/dev/null || fail "the web archive is damaged"
web_listing=$(unzip -Z1 "$web_zip" | sort)
expected_web=$(printf '%s\n' README.txt index.html still.jpg invitation.js invitation.wasm.gz invitation.data.gz \
  invitation.wasm.gz.js invitation.data.gz.js | sort)
[[ "$web_listing" == "$expected_web" ]] || fail "the web archive holds:"$'\n'"$web_listing"
[[ "$(unzip -p "$web_zip" invitation.wasm.gz | gzip -dc | head -c 4 | od -An -tx1 | tr -d ' ')" == 0061736d ]] ||
  fail "invitation.wasm.gz is not WebAssembly, gzip'd"
for packed in invitation.wasm.gz invitation.data.gz; do
  cmp -s <(unzip -p "$web_zip" "$packed") <(unzip -p "$web_zip" "$packed.js" | sed -E 's/^[^"]*"[^"]*"[^"]*"//; s/";$//' |
    base64 -d) || fail "$packed.js does not hold $packed"
done
unzip -p "$web_zip" README.txt | grep -q 'Liberation Sans' || fail "the web readme does not name its font"
asked=$(unzip -p "$web_zip" index.html | grep -oE "(src|href)=['\"][^'\"]+|url\([^)]+\)|'[a-z.]+\.(js|jpg|gz)'" |
  sed -E "s/^(src|href)=['\"]//; s/^url\(//; s/\)$//; s/'//g" | grep -v '^data:' | sort -u)
for file in $asked; do
  grep -qxF "$file" <<<"$web_listing" || fail "index.html asks for $file, which the web archive does not hold"
done
echo "web archive: the page asks for $(echo $asked)"

# The still: 1920x1080, the 4:3 picture between black bars.
size=$(identify -format '%wx%h' "$release_dir/$name.png") || fail "the still does not open"
[[ "$size" == "1920x1080" ]] || fail "the still is $size"
bar_max=$(convert "$release_dir/$name.png" -crop 240x1080+0+0 +repage -colorspace Gray -format '%[fx:maxima]' info:)
picture_mean=$(convert "$release_dir/$name.png" -crop 1440x1080+240+0 +repage -colorspace Gray -format '%[fx:mean]' info:)
echo "still: left bar maximum $bar_max, picture mean $picture_mean"
awk -v m="$bar_max" 'BEGIN { exit !(m == 0) }' || fail "the left bar of the still is not black ($bar_max)"
awk -v m="$picture_mean" 'BEGIN { exit !(m > 0.1) }' || fail "the still's picture is dark ($picture_mean)"

pass
