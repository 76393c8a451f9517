// The WAV decoder's file sharing on Windows: it opens a file that another program holds
// open for writing, and while it plays, others can still open the file to read or write.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "engine/module_registry.h"

using namespace quorbel;

namespace {

std::string fixture(const char* name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : ".") + "\\wav\\" + name;
}

HANDLE openShared(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WavDecoderFiles, SharesReadingAndWritingWithOtherOpeners) {
    std::string path = fixture("sox-8-mono-8k.wav");
    DecoderModule m{};
    initWavDecoder(&m);

    HANDLE writer = openShared(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m.open(&m, path.c_str(), 0, nullptr), 1);  // a tag editor may hold it open
    CloseHandle(writer);

    for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
        HANDLE other = openShared(path, access);
        EXPECT_NE(other, INVALID_HANDLE_VALUE) << access;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    m.close(&m);
    m.shutdown(&m);
}

}  // namespace
