#!/usr/bin/env bash
# The cross-built Windows capture under Wine, against the private test sound server: wine_check.sh FOLDER, where
# FOLDER holds the programs that scripts/cross-windows makes. Each case runs in a folder of its own, so "nothing
# left behind" is an empty folder. Exits 77 (skipped) where the cross compiler or Wine is missing.
#
# What Wine 8.0 cannot show: its Media Foundation has no MPEG-4 sink and no AAC encoder, and it refuses render
# loopback, so the recording is the microphone alone, into a WAV file (kelvora-wav-capture.exe), and the real
# self-test program is checked on its failures only.
set -uo pipefail
bin=${1:?folder of the cross-built programs}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pulse=${KELVORA_PULSE_SCRIPT:-$here/../../scripts/pulse-test-env}

skip() { echo "SKIP: $*"; exit 77; }
command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "no mingw-w64 cross compiler (g++-mingw-w64-x86-64)"
wine=""
for w in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  [ -n "$w" ] && [ -x "$w" ] && { wine=$w; break; }
done
[ -n "$wine" ] || skip "Wine is not installed (Debian package wine64)"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"
[ -n "$wineserver" ] || skip "Wine has no wineserver here"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for exe in kelvora-wav-capture.exe kelvora-audio-selftest.exe; do
  [ -f "$bin/$exe" ] || { echo "FAIL: $bin/$exe is missing: build first (cmake --build, or scripts/cross-windows)"; exit 1; }
done

work="$(mktemp -d)"
daemons=()
cleanup() {
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  for d in "${daemons[@]}"; do bash "$pulse" stop "$d" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Wine in a prefix of its own, with no display and no home outside the folder; UTF-8, so that a Cyrillic name on
# the command line reaches the program as the same UTF-16 text Windows would hand it.
export WINEPREFIX="$work/prefix" WINELOADER="$wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
       HOME="$work/home" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"

daemon() {  # LAYOUT: starts a test sound server and points Wine's pulse driver at it
  local d="$work/pa-$1" server
  daemons+=("$d")
  server="$(bash "$pulse" start "$d" 440 1000 "$1")" || { echo "FAIL: the test sound server ($1) did not start"; exit 1; }
  export PULSE_SERVER="$server" PULSE_RUNTIME_PATH="$d/xdg/pulse"
}

winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
run() {  # PROGRAM ARGS...: stdout in $out, exit code in $rc
  out="$(timeout 60 "$wine" "$bin/$1" "${@:2}" 2>/dev/null | tr -d '\r')"
  rc=${PIPESTATUS[0]}
}
case_dir() { mkdir -p "$work/case/$1"; echo "$work/case/$1"; }
left() { ls -A "$1"; }

started=$(date +%s)
# The prefix's first start makes its whole Windows tree; it is done once, before any case.
timeout 100 "$wine" wineboot -i >/dev/null 2>&1 || { echo "FAIL: the Wine prefix could not be made"; exit 1; }
echo "wine prefix ready after $(($(date +%s) - started)) s"

daemon full

# Five seconds of the microphone's 440 Hz tone.
d="$(case_dir tone)"
run kelvora-wav-capture.exe record "$(winpath "$d/tone.wav")" 5
if [ "$rc" = 0 ] && [ "$out" = ok ]; then
  /usr/bin/python3 "$here/wav_tone.py" "$d/tone.wav" 5 0.2 440 0.9 || fail "the recording is not 5 s of 440 Hz, mono at 48 kHz"
else
  fail "recording did not start: exit $rc, \"$out\""
fi

# A Cyrillic file name is written under exactly that name, and no other.
d="$(case_dir cyrillic)"
name="Запись встречи — 16 декабря.wav"
run kelvora-wav-capture.exe record "$(winpath "$d/$name")" 1
[ "$rc" = 0 ] && [ "$out" = ok ] || fail "recording to a Cyrillic name: exit $rc, \"$out\""
[ "$(left "$d")" = "$name" ] || fail "a Cyrillic name: the folder holds \"$(left "$d")\""
[ -s "$d/$name" ] || fail "a Cyrillic name: the file is empty"

# A folder that does not exist: "file", and nothing is made.
d="$(case_dir nofolder)"
run kelvora-wav-capture.exe record "$(winpath "$d/missing/x.wav")" 1
[ "$rc" = 1 ] && [ "$out" = file ] || fail "a missing folder: exit $rc, \"$out\" (expected 1, \"file\")"
[ -z "$(left "$d")" ] || fail "a missing folder left \"$(left "$d")\""

# The self-test checks its seconds before it records: with a writer that works, a bad number still leaves no file;
# a good one records.
for seconds in abc -5 2147484 "" " x1"; do
  d="$(case_dir "selftest-wav-${seconds// /_}")"
  run kelvora-wav-capture.exe selftest "$(winpath "$d/s.wav")" "$seconds"
  [ "$rc" = 1 ] || fail "the self-test's seconds \"$seconds\": exit $rc (expected 1)"
  [ -z "$(left "$d")" ] || fail "the self-test's seconds \"$seconds\" left \"$(left "$d")\""
done
d="$(case_dir selftest-wav-good)"
run kelvora-wav-capture.exe selftest "$(winpath "$d/s.wav")" " +1"
[ "$rc" = 0 ] && [ -s "$d/s.wav" ] || fail "the self-test's seconds \" +1\": exit $rc, folder \"$(left "$d")\""

# The real self-test program: bad or missing seconds fail and leave nothing. With good seconds it fails too under
# Wine (its Media Foundation has no MPEG-4 sink), and the writer's failed set-up leaves nothing either.
for seconds in abc -1 2147484 missing 1; do
  d="$(case_dir "selftest-$seconds")"
  if [ "$seconds" = missing ]; then run kelvora-audio-selftest.exe "$(winpath "$d/s.m4a")"
  else run kelvora-audio-selftest.exe "$(winpath "$d/s.m4a")" "$seconds"; fi
  [ "$rc" = 1 ] || fail "the self-test program, seconds $seconds: exit $rc (expected 1)"
  [ -z "$(left "$d")" ] || fail "the self-test program, seconds $seconds, left \"$(left "$d")\""
done

# A sound server with no devices at all: "no_mic", and nothing is made.
bash "$pulse" stop "$work/pa-full" >/dev/null 2>&1
daemon empty
d="$(case_dir nodevices)"
run kelvora-wav-capture.exe record "$(winpath "$d/x.wav")" 1
[ "$rc" = 1 ] && [ "$out" = no_mic ] || fail "no devices: exit $rc, \"$out\" (expected 1, \"no_mic\")"
[ -z "$(left "$d")" ] || fail "no devices left \"$(left "$d")\""

echo "checked under Wine in $(($(date +%s) - started)) s"
if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
