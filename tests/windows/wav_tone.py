"""Checks a recorded WAV file from outside: wav_tone.py FILE SECONDS TOLERANCE HZ MIN_SHARE.

The file must be 16-bit mono at 48 kHz, last SECONDS ± TOLERANCE, and HZ must carry more than MIN_SHARE of its
energy. The share is measured in 100-ms windows (a whole number of cycles of the tone at 48 kHz), so a dropout
or a seam between packets costs only its own window. Prints what it measured; exits 1 when a check fails.
"""
import array
import math
import sys
import wave

RATE = 48000
WINDOW = 4800


def main(path, seconds, tolerance, hz, min_share):
    with wave.open(path, "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        data = array.array("h", w.readframes(frames))
    if sys.byteorder != "little":
        data.byteswap()
    duration = frames / rate if rate else 0.0
    cos = [math.cos(2 * math.pi * hz * i / RATE) for i in range(WINDOW)]
    sin = [math.sin(2 * math.pi * hz * i / RATE) for i in range(WINDOW)]
    tone = total = 0.0
    for at in range(0, len(data) - WINDOW + 1, WINDOW) if channels == 1 else ():
        x = [v / 32768.0 for v in data[at:at + WINDOW]]
        a = sum(v * c for v, c in zip(x, cos))
        b = sum(v * s for v, s in zip(x, sin))
        tone += 2 * (a * a + b * b) / WINDOW
        total += sum(v * v for v in x)
    share = tone / total if total > 0 else 0.0
    rms = math.sqrt(total / len(data)) if data else 0.0
    print(f"{channels} channel(s), {width * 8} bits, {rate} Hz, {duration:.3f} s, "
          f"{hz:g} Hz share {share:.3f}, rms {rms:.3f}")
    ok = channels == 1 and width == 2 and rate == RATE and abs(duration - seconds) <= tolerance
    return 0 if ok and share > min_share else 1


if __name__ == "__main__":
    a = sys.argv[1:]
    sys.exit(main(a[0], float(a[1]), float(a[2]), float(a[3]), float(a[4])))
