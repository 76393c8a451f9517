// The Win32 file stream leaves the file open to other readers and writers, as a tag
// editor saving while the track plays needs.
#include <gtest/gtest.h>
#include <windows.h>

#include "decoders/decoder_harness.h"
#include "input/input_stream.h"

using namespace quorbel;

namespace {

TEST(FileStream, OthersMayReadAndWriteTheOpenFile) {
    std::string path = quorbel::testing::fixture("mp3-cbr64-mono.mp3");
    InputStream* s = openInputStream(path.c_str(), nullptr);
    ASSERT_NE(s, nullptr);
    for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE)}) {
        HANDLE other = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(other, INVALID_HANDLE_VALUE) << access;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    s->close(s);
}

}  // namespace
