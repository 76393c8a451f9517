// Files per second for readTrackTags over 1000 copies of a mutagen-tagged fixture (Latin-1
// texts, then a Japanese title in UTF-16), beside the floor: the same files opened, their
// tag header and tag read and closed with the same calls.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_files_win.h"
#include "tags/id3v2.h"
#include "tags/tag_dispatch.h"

using namespace quorbel;
using Clock = std::chrono::steady_clock;

// The records are made beforehand: only the reading is timed.
static double readTags(const std::vector<std::string>& files) {
    std::vector<TrackRecord*> records;
    // Each round makes new records, so no read starts from a record that an earlier round already
    // filled.
    for (const std::string& f : files) records.push_back(createTrack(f.c_str()));
    auto t0 = Clock::now();
    for (TrackRecord* r : records) readTrackTags(r);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (TrackRecord* r : records) destroyTrack(r);
    return seconds;
}

// Opens the same files with the system calls alone, without parsing or storing anything. A file
// that won't open is skipped.
static double floorLoop(const std::vector<std::string>& files) {
    std::vector<uint8_t> buffer(1 << 20);
    auto t0 = Clock::now();
    for (const std::string& f : files) {
        HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        DWORD got = 0;
        LARGE_INTEGER size;
        GetFileSizeEx(h, &size);
        if (ReadFile(h, buffer.data(), 10, &got, nullptr) && got == 10) {
            // Bytes 6 to 9 of an ID3v2 header hold the tag size, 7 bits to a byte: 00 00 02 01 is
            // 2 * 128 + 1 = 257. The file position is already at 10, so the next read starts at
            // the tag body without a seek.
            DWORD tag = readSynchsafe(buffer.data() + 6);
            // Keeps the read inside the 1 MiB buffer; a larger tag is read only up to that size.
            if (tag > buffer.size()) tag = static_cast<DWORD>(buffer.size());
            ReadFile(h, buffer.data(), tag, &got, nullptr);
        }
        CloseHandle(h);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Best of five rounds of both loops over copies of one fixture, printed with the ratio.
static int timeFixture(const char* fixture, const char* folder) {
    constexpr int kFiles = 1000;
    std::vector<std::string> files = bench::fixtureCopies(fixture, folder, kFiles, ".mp3");
    if (files.empty()) return 1;
    double best = 1e9, bestFloor = 1e9;
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, readTags(files));
        bestFloor = std::min(bestFloor, floorLoop(files));
    }
    std::printf(
        "%d copies of %s\nreadTrackTags: %.0f files/s\nfloor (open, two reads, close): %.0f files/s\n"
        "readTrackTags / floor time: %.2f\n",
        kFiles, fixture, kFiles / best, kFiles / bestFloor, best / bestFloor);
    return 0;
}

int main() {
    // Latin-1 texts, then a UTF-16 Japanese title, both into the record's UTF-8 (the program's
    // manifest is linked in).
    if (timeFixture("tags\\mutagen-v23.mp3", "tags-1000")) return 1;
    return timeFixture("tags\\mutagen-japanese.mp3", "tags-1000-japanese");
}
