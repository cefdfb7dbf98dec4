#!/usr/bin/env bash
# The info text: plain ASCII in at most 80 columns; it names every file of
# the set, gives the glibc the shipped Linux files need, and carries the
# party's facts and the credits as the pages have them, and tells how to
# watch the show in a browser.
#
#   info_text.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
build_dir=$2
source "$(dirname "$0")/../e2e/common.bash"

name=duska-tarnik-3-invitation
info=$release_dir/$name.txt

bad=$(LC_ALL=C grep -n '[^ -~]' "$info") && fail "not plain ASCII (tabs and control characters included):"$'\n'"$bad"
long=$(awk 'length($0) > 80 { print NR ": " length($0) " columns" }' "$info")
[[ -z "$long" ]] || fail "lines over 80 columns:"$'\n'"$long"

for file in "$name-win64.zip" "$name-linux-x86_64.tar.gz" "$name-web.zip" "$name-1080p60.mp4" "$name.png" "$name.txt" SHA256SUMS; do
  grep -qF "$file" "$info" || fail "the info text does not name $file"
done

grep -qF 'python3 -m http.server' "$info" && grep -qF 'index.html' "$info" ||
  fail "the info text does not say how to watch the show in a browser"

# The newest glibc symbol version over every ELF file in the Linux archive.
unpacked=$work_dir/linux
mkdir -p "$unpacked"
tar -xzf "$release_dir/$name-linux-x86_64.tar.gz" -C "$unpacked" || fail "the Linux archive does not unpack"
glibc=$(find "$unpacked" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && objdump -T "$1"' _ {} \; |
  grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)
echo "the shipped files need glibc $glibc"
[[ -n "$glibc" ]] || fail "no glibc version found in the Linux archive"
grep -qF "glibc $glibc or newer" "$info" || fail "the info text does not give glibc $glibc"

# Each line of text on the pages (their closing lines with the page number
# aside) is in the info text, letters with marks in plain ASCII, wherever
# the text was folded.
flatten() { tr -s ' \n' '  '; }
flat_info=$(flatten <"$info")
missing=0
checked=0
for page in 1 2 3 4; do
  while IFS= read -r line; do
    [[ "$line" =~ [^\ ] && "$line" != Page\ * ]] || continue
    flat_line=$(printf '%s' "$line" | flatten | sed 's/^ //; s/ $//')
    checked=$((checked + 1))
    if [[ "$flat_info" != *"$flat_line"* ]]; then
      echo "missing from the info text: $line" >&2
      missing=$((missing + 1))
    fi
  done < <("$build_dir/invitation-pages" "$page" | LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT)
done
((checked > 0)) || fail "no page text to look for"
((missing == 0)) || fail "$missing of $checked page lines are missing from the info text"
echo "all $checked lines of the pages are in the info text"

pass
