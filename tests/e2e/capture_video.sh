#!/usr/bin/env bash
# The capture tool makes an MP4 video with ffmpeg, without any display: H.264
# pictures of the asked size and rate, the music as AAC beside them, the two
# as long as the stretch, and nothing left over next to the video.
set -uo pipefail
build_dir=$1
source "$(dirname "$0")/common.bash"

if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
  echo "SKIP: ffmpeg and ffprobe are not installed"
  exit 0
fi

out_dir="$work_dir/video"
mkdir -p "$out_dir"
video="$out_dir/two seconds.mp4"
show_out="$work_dir/capture.out"
show_err="$work_dir/capture.err"
env -u DISPLAY "$build_dir/invitation-capture" --from 400 --to 600 --fps 25 --size 640x480 \
  --space 500 -o "$video" >"$show_out" 2>"$show_err"
status=$?
[[ $status -eq 0 ]] || fail "capture exit status $status"
[[ -s "$video" ]] || fail "no video was written"
leftovers=$(ls -A "$out_dir")
[[ "$leftovers" == "two seconds.mp4" ]] || fail "files left beside the video: $leftovers"

probe() {
  ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of default=nw=1 "$video"
}
video_info=$(probe v codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames)
audio_info=$(probe a codec_name,sample_rate,channels)
echo "$video_info"
echo "$audio_info"
expect_in_order <(echo "$video_info") "codec_name=h264" "width=640" "height=480" "pix_fmt=yuv420p" \
  "r_frame_rate=25/1" "nb_read_frames=50"
expect_in_order <(echo "$audio_info") "codec_name=aac" "sample_rate=44100" "channels=2"

# Two seconds of sound, give or take the encoder's priming and padding.
audio_seconds=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$video")
awk -v d="$audio_seconds" 'BEGIN { exit !(d > 1.95 && d < 2.1) }' || fail "the sound lasts $audio_seconds s"

pass
