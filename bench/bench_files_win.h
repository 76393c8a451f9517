// Where the Windows benchmarks find the build's fixtures and keep their working copies.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quorbel::bench {

// The build folder: the benchmark programs live in build\win.
inline std::string buildFolder() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string top(exe, n);
    top = top.substr(0, top.find_last_of('\\'));  // build\win
    return top.substr(0, top.find_last_of('\\'));
}

// `count` copies of a fixture as build\bench\<folder>\trackNNNN<ext>, their paths in order;
// empty (with a message) when one cannot be made.
inline std::vector<std::string> fixtureCopies(const std::string& fixture, const char* folder, int count,
                                              const char* ext) {
    std::string top = buildFolder(), source = top + "\\fixtures\\" + fixture, dir = top + "\\bench\\" + folder;
    CreateDirectoryA((top + "\\bench").c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\track%04d%s", i, ext);
        files.push_back(dir + name);
        if (!CopyFileA(source.c_str(), files.back().c_str(), FALSE)) {
            std::printf("cannot copy %s\n", source.c_str());
            return {};
        }
    }
    return files;
}

}  // namespace quorbel::bench
