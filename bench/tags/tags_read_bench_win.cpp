// Files per second for readTrackTags over every .mp3 of a folder, beside the floor: the
// same files opened, their tag header and tag bytes read and closed with the same calls.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tags/tag_dispatch.h"
#include "tags/id3v2.h"

using namespace quorbel;
using Clock = std::chrono::steady_clock;

// The records are made beforehand: only the reading is timed.
static double readTags(const std::vector<std::string>& files) {
    std::vector<TrackRecord*> records;
    for (const std::string& f : files) records.push_back(createTrack(f.c_str()));
    auto t0 = Clock::now();
    for (TrackRecord* r : records) readTrackTags(r);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (TrackRecord* r : records) destroyTrack(r);
    return seconds;
}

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
            DWORD tag = readSynchsafe(buffer.data() + 6);
            if (tag > buffer.size()) tag = static_cast<DWORD>(buffer.size());
            ReadFile(h, buffer.data(), tag, &got, nullptr);
        }
        CloseHandle(h);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::string> files;
    WIN32_FIND_DATAA d;
    std::string dir = argv[1];
    HANDLE find = FindFirstFileA((dir + "\\*.mp3").c_str(), &d);
    if (find == INVALID_HANDLE_VALUE) return 1;
    do files.push_back(dir + "\\" + d.cFileName);
    while (FindNextFileA(find, &d));
    FindClose(find);
    double best = 1e9, bestFloor = 1e9;
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, readTags(files));
        bestFloor = std::min(bestFloor, floorLoop(files));
    }
    std::printf("files=%zu\nreadTrackTags_per_s=%.0f\nfloor_per_s=%.0f\nratio=%.2f\n", files.size(),
                files.size() / best, files.size() / bestFloor, best / bestFloor);
    return 0;
}
