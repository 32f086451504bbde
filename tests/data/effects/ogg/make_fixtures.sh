#!/usr/bin/env bash
# Makes the Ogg fixtures of the effect tests from sox test tones with Debian's encoders
# (vorbis-tools, opus-tools, flac, speex, sox), then records what libvorbisfile says of every
# Vorbis file in oracle.tsv. Run it in this folder; it needs those packages and libvorbis-dev.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tone NAME RATE CHANNELS SECONDS: a quiet sine sweep, 16-bit.
tone() {
  sox -n -r "$2" -c "$3" -b 16 "$work/$1.wav" synth "$4" sine 300-900 vol 0.3
}

# vorbis NAME RATE CHANNELS SECONDS QUALITY
vorbis() {
  tone "$1" "$2" "$3" "$4"
  oggenc --quiet --serial 1234 --quality "$5" -o "$1.ogg" "$work/$1.wav"
}

vorbis mono_8000_q0_short 8000 1 0.05 0
vorbis mono_22050_qm1 22050 1 1.0 -1
vorbis mono_44100_q3 44100 1 0.7 3
vorbis mono_44100_q3_2_9s 44100 1 2.9 3
vorbis stereo_44100_q5 44100 2 1.3 5
vorbis stereo_48000_2_5s 48000 2 2.5 1
vorbis stereo_48000_3_1s 48000 2 3.1 1
vorbis stereo_48000_3s 48000 2 3.0 2
vorbis stereo_32000_q10 32000 2 0.4 10
vorbis mono_96000_q4 96000 1 0.5 4
vorbis three_channels_8000 8000 3 0.2 0

tone other 8000 1 0.3
opusenc --quiet --serial 1234 "$work/other.wav" opus.ogg
flac --silent --force --ogg --serial-number=1234 -o flac.ogg "$work/other.wav"
speexenc --quiet "$work/other.wav" speex.ogg 2>/dev/null

cc -O1 -o "$work/oracle" oracle.c -lvorbisfile
{
  printf 'file\tpcm_total\trate\tchannels\n'
  for file in mono_*.ogg stereo_*.ogg three_*.ogg; do
    printf '%s\t%s\n' "$file" "$("$work/oracle" "$file")"
  done
} > oracle.tsv
