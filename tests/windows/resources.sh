#!/usr/bin/env bash
# The program in the zip carries the pictures and the music as raw-data
# resources under their names, byte for byte as in assets/, and the icon
# group ICONEN with its sixteen pictures.
#
#   resources.sh ZIP
set -uo pipefail
zip=$1
source "$(dirname "$0")/../e2e/common.bash"
assets=$(cd "$(dirname "$0")/../../assets" && pwd)

unzip -q "$zip" invitation.exe -d "$work_dir" || fail "no invitation.exe in the zip"
program=$work_dir/invitation.exe
listing=$(wrestool -l "$program") || fail "wrestool cannot read the program"

# name, size in bytes, file in assets/
raw_data=(
  "PIC1 788261 PIC1.tga"
  "PIC2 788261 PIC2.tga"
  "PIC3 788261 PIC3.tga"
  "PIC4 788261 PIC4.tga"
  "PIC5 365349 PIC5.tga"
  "KIVO 2360357 KIVO.tga"
  "OXMMUSIC 561705 OXMMUSIC.xm"
)
for entry in "${raw_data[@]}"; do
  read -r name size file <<<"$entry"
  line=$(grep -F -- "--type=10 --name='$name' " <<<"$listing") || fail "no raw-data resource $name"
  [[ "$line" == *" size=$size]" ]] || fail "$name: not $size bytes: $line"
  wrestool -x --raw --type=10 --name="$name" "$program" >"$work_dir/$name" || fail "$name cannot be read"
  cmp -s "$work_dir/$name" "$assets/$file" || fail "$name differs from assets/$file"
done
count=$(grep -c -- "--type=10 " <<<"$listing")
[[ $count -eq ${#raw_data[@]} ]] || fail "$count raw-data resources instead of ${#raw_data[@]}:"$'\n'"$listing"
echo "${#raw_data[@]} raw-data resources as in assets/"

groups=$(grep -- "--type=14 " <<<"$listing")
[[ "$groups" == "--type=14 --name='ICONEN' "* && $(wc -l <<<"$groups") -eq 1 ]] ||
  fail "the icon group is not ICONEN alone: $groups"
wrestool -x --type=14 --name=ICONEN -o "$work_dir/ICONEN.ico" "$program" || fail "ICONEN cannot be read"
images=$(icotool -l "$work_dir/ICONEN.ico") || fail "ICONEN is not an icon"
want=""
for side in 48 32 24 16; do
  for depth in 32 24 8 4; do
    want+="$side $side $depth"$'\n'
  done
done
got=$(sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1 \2 \3/p' <<<"$images")
[[ "$(sort <<<"$got")" == "$(sort <<<"${want%$'\n'}")" ]] ||
  fail "ICONEN holds other pictures than 48, 32, 24 and 16 pixels at 4, 8, 24 and 32 bits:"$'\n'"$images"
# wrestool pads the icon file it writes with zeros.
cmp -s -n "$(stat -c %s "$assets/ICONEN.ico")" "$work_dir/ICONEN.ico" "$assets/ICONEN.ico" ||
  fail "ICONEN differs from assets/ICONEN.ico"
echo "ICONEN: $(wc -l <<<"$got") pictures as in assets/ICONEN.ico"

pass
