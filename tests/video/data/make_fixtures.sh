#!/bin/sh
# Remakes the codec fixtures with Debian's ffmpeg (7:5.1). No VP6 encoder exists there: the VP6
# tests take their frames from the corpus movies instead.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
ff="ffmpeg -hide_banner -loglevel error -y"
# 64x48, half a second red then half a second blue, B-frames on; a 440 Hz tone as AAC.
$ff -f lavfi -i "color=c=red:s=64x48:r=10:d=0.5[a];color=c=blue:s=64x48:r=10:d=0.5[b];[a][b]concat=n=2:v=1:a=0" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 5 -c:a aac -b:a 32k -ac 1 -movflags +faststart \
    "$here/h264aac.mp4"
# Half a second of a 440 Hz tone: Nellymoser at 22 kHz and Speex at 16 kHz, in FLV.
$ff -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.5" -c:a nellymoser -f flv "$here/../../audio/data/nelly.flv"
$ff -f lavfi -i "sine=frequency=440:sample_rate=16000:duration=0.5" -c:a libspeex -f flv "$here/../../audio/data/speex.flv"
