"""mutagen on the Ogg benchmark's files, for comparison: the same fields (title, artist,
album, track number, genre) and the length of the 1000 copies bench_ogg_read made in
build/bench/ogg-1000. ./quorbel.sh bench runs it after the Windows benchmarks."""
import glob
import os
import timeit

from mutagen.oggvorbis import OggVorbis

build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
files = sorted(glob.glob(os.path.join(build, "bench", "ogg-1000", "*.ogg")))
FIELDS = ("title", "artist", "album", "tracknumber", "genre")


def read_all():
    for f in files:
        o = OggVorbis(f)
        [o.tags.get(k) for k in FIELDS]
        o.info.length


best = min(timeit.repeat(read_all, number=1, repeat=3))
print("mutagen, comments and length: %.0f files/s (%d files)" % (len(files) / best, len(files)))
