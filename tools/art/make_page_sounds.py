# Writes the page-turn and chapter-start sounds of the sample course (22050 Hz mono 16-bit).
import math, random, struct, sys, wave
RATE = 22050

def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))

def flipbook():
    # A paper swish: noise through a sweeping one-pole filter, rising then falling.
    rng = random.Random(3001)
    n = int(RATE * 0.55); out = []; lp = 0.0
    for i in range(n):
        t = i / n
        env = math.sin(math.pi * min(1.0, t * 1.15)) ** 1.5 if t < 0.87 else 0.0
        k = 0.08 + 0.5 * t
        lp += k * (rng.uniform(-1, 1) - lp)
        out.append(0.55 * env * lp)
    return out

def chime():
    # Two soft bell notes, a fifth apart.
    n = int(RATE * 1.1); out = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for start, f in ((0.0, 659.25), (0.18, 987.77)):
            if t >= start:
                u = t - start
                s += 0.3 * math.exp(-4.0 * u) * (math.sin(2 * math.pi * f * u) + 0.3 * math.sin(4 * math.pi * f * u))
        out.append(s)
    return out

write(sys.argv[1] + "/flipbook.wav", flipbook())
write(sys.argv[1] + "/3001.wav", chime())
