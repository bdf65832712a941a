#!/usr/bin/env python3
"""Reads every WAV file the tool makes of the demo bank with Python's own
wave module, a reader this project did not write, and checks each file's
channel count, rate, sample width and frame count against the bank.

usage: check_demo_wavs.py TOOL DEMO_BANK WORK_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import wave


def bank_samples(path):
    """(channels, rate, bits, data length) of each sample, from the bank."""
    with open(path, "rb") as f:
        bank = f.read()
    format_id, count = struct.unpack_from("<II", bank, 0)
    assert format_id == 1, format_id
    samples = []
    for i in range(count):
        (record,) = struct.unpack_from("<I", bank, 8 + 4 * i)
        _tag, channels, rate, _rate, _align, bits = struct.unpack_from(
            "<HHIIHH", bank, record)
        (length,) = struct.unpack_from("<I", bank, record + 18)
        samples.append((channels, rate, bits, length))
    return samples


def main():
    tool, demo, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(demo, os.path.join(work, "demo.sbk"))
    run = subprocess.run([tool, "demo.sbk"], cwd=work, stdout=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit(f"the tool ended with status {run.returncode}")
    expected = bank_samples(demo)
    folder = os.path.join(work, "data_demo")
    names = sorted(os.listdir(folder))
    wanted = [f"sample{i:04d}.wav" for i in range(len(expected))]
    failures = 0 if names == wanted else 1
    if failures:
        print(f"files: {names}, expected {wanted}")
    for name, (channels, rate, bits, length) in zip(wanted, expected):
        with wave.open(os.path.join(folder, name), "rb") as w:
            got = (w.getnchannels(), w.getframerate(), w.getsampwidth(),
                   w.getnframes())
        frame = channels * bits // 8
        want = (channels, rate, bits // 8, length // frame)
        ok = got == want
        failures += not ok
        print(f"{name}: channels, rate, sample width, frames = {got}"
              + ("" if ok else f", expected {want}"))
    print(f"{len(expected) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
