"""Tag reading benchmark: 1000 tagged MP3 files read by readTrackTags under Wine, by
mutagen, and by the bare open-read-close floor; then the parse alone (native, tag in
memory) against mutagen parsing the same bytes from memory.

Run inside the test harness after configuring build/win with -DQUORBEL_BENCH=ON and
building tags_read_bench:  bash -c '. tools/harness.sh; harness_start "$PWD/build/harness";
/usr/bin/python3 bench/tags/tags_bench.py; harness_stop'
"""
import io
import os
import shutil
import subprocess
import sys
import timeit

from mutagen.id3 import ID3

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.path.join(top, "build")
source = os.path.join(build, "fixtures", "tags", "mutagen-v23.mp3")
folder = os.path.join(build, "bench", "tags-1000")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
for i in range(1000):
    shutil.copy(source, os.path.join(folder, "track%04d.mp3" % i))
files = sorted(os.path.join(folder, f) for f in os.listdir(folder))

log = os.path.join(build, "bench", "tags_read_bench.log")
with open(log, "wb") as out:
    subprocess.run(["wine", os.path.join(build, "win", "tags_read_bench.exe"),
                    "Z:" + folder.replace("/", "\\")], stdout=out, stderr=subprocess.STDOUT, check=True)
print(open(log).read().strip())

def mutagen_files():
    for f in files:
        t = ID3(f)
        [t.get(k) for k in ("TIT2", "TPE1", "TALB", "TYER", "TENC", "TCON", "TRCK", "TLEN")]
best = min(timeit.repeat(mutagen_files, number=1, repeat=3))
print("mutagen_files_per_s=%.0f" % (len(files) / best))

data = open(source, "rb").read()
tag = data[:ID3(source).size]
best = min(timeit.repeat(lambda: ID3(fileobj=io.BytesIO(tag)), number=2000, repeat=3))
print("mutagen_parse_per_s=%.0f" % (2000 / best))
# Optimised and without the sanitizers of build/native, as the program itself is built.
parse_bench = os.path.join(build, "bench", "tags_parse_bench")
sources = [os.path.join(top, "bench", "tags", "tags_parse_bench.cpp")] + [
    os.path.join(top, "src", "tags", f) for f in ("id3v2.cpp", "track_record.cpp", "tag_file_posix.cpp")]
subprocess.run(["clang++", "-std=c++20", "-O2", "-DNDEBUG", "-I" + os.path.join(top, "src"), *sources,
                "-lbenchmark", "-lpthread", "-o", parse_bench], check=True)
subprocess.run([parse_bench, source, "--benchmark_min_time=0.5"], check=True)
