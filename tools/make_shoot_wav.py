#!/usr/bin/env python3
"""Makes Assets/shoot.wav: a short, punchy shot, a falling tone over a burst of noise.

Deterministic: the same bytes every run, so the committed file can be checked against it."""
import math
import random
import struct
import sys
import wave

RATE = 44100
LENGTH = 0.22  # seconds


def sample(i, noise):
    t = i / RATE
    # The tone falls from 900 Hz to 120 Hz; its phase is the integral of the frequency.
    f0, f1, k = 900.0, 120.0, 18.0
    phase = 2 * math.pi * (f1 * t + (f0 - f1) * (1 - math.exp(-k * t)) / k)
    tone = math.sin(phase) * math.exp(-t * 16)
    crack = noise * math.exp(-t * 55)
    attack = min(1.0, t / 0.002)
    return max(-1.0, min(1.0, attack * (0.75 * tone + 0.55 * crack)))


def main(path):
    rng = random.Random(20261215)
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        frames += struct.pack("<h", int(sample(i, rng.uniform(-1, 1)) * 0.8 * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Assets/shoot.wav")
