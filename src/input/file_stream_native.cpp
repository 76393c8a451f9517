// Native stand-in for openInputStream (stdio files, no HTTP), so that the decoders
// build and run under the sanitizers. The Windows build uses file_stream_win.cpp.
#include "input/input_stream.h"

#if !defined(_WIN32)

#include <cstdio>
#include <new>

namespace quorbel {
namespace {

std::FILE* fileOf(InputStream* s) {
    return static_cast<std::FILE*>(s->state);
}

// Ends the stream's ownership of both the FILE and the InputStream itself, so s must not be used
// after this call.
void nativeClose(InputStream* s) {
    std::fclose(fileOf(s));
    delete s;
}

// End of file is not a failure: with 10 bytes left and count 4096, *got is 10 and the result 1,
// and the next call gives 0 bytes and still 1.
int nativeRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    size_t n = std::fread(buffer, 1, count, fileOf(s));
    *got = n;
    return std::ferror(fileOf(s)) ? 0 : 1;
}

int32_t nativeSeek(InputStream* s, int32_t offset) {
    if (std::fseek(fileOf(s), offset, SEEK_SET) != 0) return -1;
    // fseek reports only success, so the requested offset, counted from the start, stands for the
    // new position.
    return offset;
}

int32_t nativeTell(InputStream* s) {
    return static_cast<int32_t>(std::ftell(fileOf(s)));
}

int32_t nativeSize(InputStream* s) {
    // The size is found by moving to the end, so the position is saved and put back for the next
    // read to carry on from.
    long here = std::ftell(fileOf(s));
    std::fseek(fileOf(s), 0, SEEK_END);
    long end = std::ftell(fileOf(s));
    std::fseek(fileOf(s), here, SEEK_SET);
    return static_cast<int32_t>(end);
}

int nativeIsSeekable(InputStream*) {
    return 1;
}

}  // namespace

InputStream* openInputStream(const char* text, void*) {
    if (!text || isHttpUrl(text)) return nullptr;
    std::FILE* f = std::fopen(text, "rb");
    if (!f) return nullptr;
    auto* s = new (std::nothrow) InputStream{.close = nativeClose,
                                             .read = nativeRead,
                                             .seek = nativeSeek,
                                             .tell = nativeTell,
                                             .size = nativeSize,
                                             .isSeekable = nativeIsSeekable,
                                             .waiting = streamNeverWaits,
                                             .mediaType = streamNoMediaType,
                                             .state = f};
    // Without a stream nothing owns f, so it is closed here and the caller gets null.
    if (!s) std::fclose(f);
    return s;
}

}  // namespace quorbel

#endif
