#!/usr/bin/python3
"""Makes the reader benchmark's two archives (200 bitmaps of about 100 KB each: one set that
deflates well, one that hardly does) and times the peers on them in this run: Python's
zipfile reading every entry in-process, and unzip -t. Usage:
  archive_peers.py make DIR      writes DIR/compressible.zip and DIR/noisy.zip
  archive_peers.py time DIR      prints "peer archive MB/s" lines"""
import os
import random
import struct
import subprocess
import sys
import time
import zipfile

COUNT, W, H = 200, 184, 180  # 24-bit rows of 552 bytes: about 99 KB a bitmap


def bitmap(rng, noisy):
    row_bytes = W * 3
    if noisy:
        pixels = rng.randbytes(row_bytes * H)
    else:
        base = bytes((x * 7 + y * 3) & 0xFF for y in range(4) for x in range(row_bytes))
        pixels = (base * (H // 4 + 1))[: row_bytes * H]
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + info + pixels


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for name, noisy in (("compressible.zip", False), ("noisy.zip", True)):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            continue
        rng = random.Random(192)
        with zipfile.ZipFile(path + ".part", "w") as z:
            for i in range(COUNT):
                info = zipfile.ZipInfo("bitmap%03d.bmp" % i, (2024, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, bitmap(rng, noisy), compresslevel=6)
        os.replace(path + ".part", path)


def megabytes(path):
    with zipfile.ZipFile(path) as z:
        return sum(i.file_size for i in z.infolist()) / 1e6


def best(fn, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def timing(folder):
    for name in ("compressible.zip", "noisy.zip"):
        path = os.path.join(folder, name)
        mb = megabytes(path)

        def read_all():
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    z.read(info)

        def unzip_t():
            subprocess.run(["unzip", "-tqq", path], check=True, stdout=subprocess.DEVNULL)

        print("zipfile %s %.1f" % (name, mb / best(read_all)))
        print("unzip-t %s %.1f" % (name, mb / best(unzip_t)))


if __name__ == "__main__":
    {"make": make, "time": timing}[sys.argv[1]](sys.argv[2])
