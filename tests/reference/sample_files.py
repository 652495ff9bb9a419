"""Makes the audio fixture matrix in a folder with sox, flac and lame, and writes beside each
file what an independent decoder makes of it, scaled as the framework's readers scale.

usage: sample_files.py FOLDER

PCM files are decoded by libsndfile (python3-soundfile) into their integers, which the
readers' factors turn into float32: 8-bit WAV (b - 127) / 127, 16-bit v / 32767, 24-bit
v / 8388607 (single precision), 32-bit v / 2147483647 (double precision), FLAC v / 2^31-1 of
the left-justified 32-bit value; floats as stored (64-bit rounded to float32). MP3 files are
decoded by mpg123 without gapless trimming, as 32-bit floats.

For each file NAME the float32 channels go to NAME.ref, channel after channel, and a line
"NAME kind channels frames rate" is printed (kind: pcm or mp3).
"""
import os
import subprocess
import sys

import numpy as np
import soundfile

folder = sys.argv[1]


def run(*args):
    subprocess.run(args, check=True, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# Two channels that reach close to full scale: a chord and noise.
SYNTH = ["synth", "0.25", "sine", "440", "whitenoise", "gain", "-0.5"]
sox_files = {
    "w8.wav": ["-b", "8", "-e", "unsigned-integer"],
    "w16.wav": ["-b", "16"],
    "w24.wav": ["-b", "24"],
    "w32.wav": ["-b", "32", "-e", "signed-integer"],
    "wf32.wav": ["-b", "32", "-e", "floating-point"],
    "wf64.wav": ["-b", "64", "-e", "floating-point"],
    "a16.aiff": ["-b", "16"],
    "a24.aiff": ["-b", "24"],
    "c16.aifc": ["-t", "aifc", "-e", "signed-integer", "-b", "16"],
}
for name, options in sox_files.items():
    run("sox", "-D", "-n", "-r", "44100", "-c", "2", *options, name, *SYNTH)
run("sox", "-D", "-n", "-r", "48000", "-c", "1", "-b", "16", "m16.wav", "synth", "0.25", "sine", "300")
run("flac", "--silent", "-f", "-o", "f16.flac", "w16.wav")
run("flac", "--silent", "-f", "-o", "f24.flac", "w24.wav")
run("lame", "--quiet", "-b", "192", "w16.wav", "s.mp3")
run("lame", "--quiet", "-b", "128", "m16.wav", "m.mp3")

SCALE32 = 4.656612875245797e-10


def pcm_reference(path):
    info = soundfile.info(path)
    ints, rate = soundfile.read(path, dtype="int32", always_2d=True)
    ints = ints.astype(np.int64)
    subtype = info.subtype
    if path.endswith(".flac"):
        return (ints * SCALE32).astype(np.float32), rate
    if subtype == "FLOAT":
        return soundfile.read(path, dtype="float32", always_2d=True)[0], rate
    if subtype == "DOUBLE":
        values = soundfile.read(path, dtype="float64", always_2d=True)[0]
        return np.clip(values.astype(np.float32), -100, 100), rate
    if subtype == "PCM_U8":
        return (((ints >> 24) + 128 - 127).astype(np.float32) * np.float32(0.007874016)), rate
    if subtype == "PCM_16":
        return (ints >> 16).astype(np.float32) * np.float32(3.0518509e-05), rate
    if subtype == "PCM_24":
        return (ints >> 8).astype(np.float32) * np.float32(1.1920930e-07), rate
    if subtype == "PCM_32":
        return (ints * SCALE32).astype(np.float32), rate
    raise SystemExit("no reference for " + path + " " + subtype)


for name in list(sox_files) + ["m16.wav", "f16.flac", "f24.flac"]:
    values, rate = pcm_reference(os.path.join(folder, name))
    values.T.astype(np.float32).tofile(os.path.join(folder, name + ".ref"))
    print(name, "pcm", values.shape[1], values.shape[0], rate)

for name, channels in (("s.mp3", 2), ("m.mp3", 1)):
    raw = subprocess.run(["mpg123", "--no-gapless", "-q", "-e", "f32", "-s", name], check=True, cwd=folder,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    values = np.frombuffer(raw, dtype=np.float32).reshape(-1, channels)
    values.T.astype(np.float32).tofile(os.path.join(folder, name + ".ref"))
    rate = 44100 if name == "s.mp3" else 48000
    print(name, "mp3", channels, values.shape[0], rate)
