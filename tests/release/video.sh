#!/usr/bin/env bash
# The release's video: H.264 at 1920x1080 and 60 frames a second with the
# music as AAC stereo, and its frame at the title moment is the still of the
# set, up to the video's compression. The quick set's video is the two
# seconds around that moment; a full set's is the whole show from the start.
#
#   video.sh RELEASE_DIR BUILD_DIR
set -uo pipefail
release_dir=$1
build_dir=$2
source "$(dirname "$0")/../e2e/common.bash"

name=duska-tarnik-3-invitation
video=$release_dir/$name-1080p60.mp4
still=$release_dir/$name.png
# Show time of the still, in hundredths of a second.
title_time=3650

probe() {
  ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of default=nw=1 "$video"
}
video_info=$(probe v codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames) || fail "ffprobe cannot read the video"
audio_info=$(probe a codec_name,sample_rate,channels)
echo "$video_info"
echo "$audio_info"
expect_in_order <(echo "$video_info") "codec_name=h264" "width=1920" "height=1080" "pix_fmt=yuv420p" "r_frame_rate=60/1"
expect_in_order <(echo "$audio_info") "codec_name=aac" "sample_rate=44100" "channels=2"

frames=$(sed -n 's/^nb_read_frames=//p' <<<"$video_info")
audio_seconds=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$video")
echo "$frames frames, $audio_seconds s of sound"
if ((frames < 600)); then
  # The quick form: two seconds from one second before the title moment.
  ((frames == 120)) || fail "the quick video has $frames frames, not 120"
  first_time=$((title_time - 100))
else
  # The whole show: the intro alone is fifty seconds.
  ((frames > 60 * 60)) || fail "the video is only $frames frames long"
  first_time=0
fi
# The sound lasts as long as the pictures, give or take the encoder's priming
# and padding.
awk -v a="$audio_seconds" -v v="$frames" 'BEGIN { d = a - v / 60; exit !(d > -0.05 && d < 0.1) }' ||
  fail "$audio_seconds s of sound for $frames frames"

# Frame n is drawn at show time n * 100 / 60 counted from show time 0.
index=$((title_time * 60 / 100 - first_time * 60 / 100))
frame=$work_dir/frame.png
ffmpeg -v error -i "$video" -vf "select=eq(n\\,$index)" -frames:v 1 -y "$frame" || fail "cannot take frame $index"
psnr=$(compare -metric PSNR "$frame" "$still" null: 2>&1)
echo "frame $index against the still: PSNR $psnr dB"
awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 > 30) }' || fail "frame $index is not the still (PSNR $psnr dB)"
# Its neighbours a second away differ more: the frame found is the right one.
ffmpeg -v error -i "$video" -vf "select=eq(n\\,$((index - 60)))" -frames:v 1 -y "$work_dir/before.png" ||
  fail "cannot take frame $((index - 60))"
psnr_before=$(compare -metric PSNR "$work_dir/before.png" "$still" null: 2>&1)
echo "a second earlier: PSNR $psnr_before dB"
awk -v p="$psnr" -v q="$psnr_before" 'BEGIN { exit !(p == "inf" || q + 0 < p - 3) }' ||
  fail "a second earlier matches the still as well ($psnr_before dB)"

pass
