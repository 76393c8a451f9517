// The skin archive reader's throughput (MB of entry bytes out per second, every entry of
// two 20 MB archives) beside Python's zipfile and unzip -t on the same files in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playlist_window/skin_archive.h"

namespace {

using namespace quorbel;

const std::string kDir = QUORBEL_BENCH_DIR;

// Reads raw bytes: binary mode and the streambuf iterator keep line ends and white space as they
// are. A file that can't be opened gives an empty vector.
std::vector<unsigned char> load(const char* name) {
    std::ifstream in(kDir + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The first scan only checks that the archive can be read at all. Each timed iteration then scans,
// reads every entry by name, frees the buffers and closes, so the figure includes opening and
// lookup as well as unpacking.
void readEveryEntry(benchmark::State& state, const char* name) {
    std::vector<unsigned char> bytes = load(name);
    SkinArchive* archive = scanSkinArchive(bytes.data(), bytes.size());
    if (!archive) {
        state.SkipWithError("no archive");
        return;
    }
    std::int64_t out = 0;
    for (auto _ : state) {
        SkinArchive* a = scanSkinArchive(bytes.data(), bytes.size());
        for (const ArchiveEntry* e = a->entries; e; e = e->next) {
            unsigned char* data = nullptr;
            std::uint32_t length = 0;
            if (!readArchiveEntry(a, e->name, &data, &length)) state.SkipWithError("entry unreadable");
            benchmark::DoNotOptimize(data);
            freeArchiveBuffer(data);
            out += length;
        }
        closeSkinArchive(a);
    }
    closeSkinArchive(archive);
    // kIsRate divides the total by the measured time. For example, 400 000 000 bytes over 2
    // seconds is 400 / 2 = 200 MB/s, with a megabyte taken as 1e6 bytes.
    state.counters["MB/s"] = benchmark::Counter(double(out) / 1e6, benchmark::Counter::kIsRate);
}

void compressible(benchmark::State& s) { readEveryEntry(s, "compressible.zip"); }
void noisy(benchmark::State& s) { readEveryEntry(s, "noisy.zip"); }
BENCHMARK(compressible)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(noisy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const std::string make = "/usr/bin/python3 " QUORBEL_BENCH_SCRIPT " make " + kDir;
    // Has to succeed before any benchmark runs, since they load their archives from kDir.
    if (std::system(make.c_str()) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("peers on the same archives (MB/s):\n");
    // The script writes to the same output from its own process, so the heading must leave this
    // buffer first or it could appear after the results.
    std::fflush(stdout);
    const std::string peers = "/usr/bin/python3 " QUORBEL_BENCH_SCRIPT " time " + kDir;
    return std::system(peers.c_str()) == 0 ? 0 : 1;
}
