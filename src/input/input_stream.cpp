// The portable half of the stream layer: the URL test openInputStream uses and the
// memory-backed stream that tests and fuzz targets feed the decoders with.
#include "input/input_stream.h"

#include <cstring>
#include <new>

#include "base/url.h"

namespace quorbel {

// Builds streams as records of function pointers plus a state pointer, so a decoder can read
// without knowing where the bytes come from. The memory stream moves an offset through bytes the
// caller owns; the prefixed stream hands out a copied head first and then passes reads on to the
// stream it wraps. In both, the open function allocates state and record and the close slot frees
// them, so close must be the last call and come once.
int isHttpUrl(const char* text) {
    switch (urlScheme(text)) {
    case UrlScheme::Http: return text[5] ? 1 : 0;
    case UrlScheme::Https: return text[6] ? 1 : 0;
    default: return 0;
    }
}

int streamNeverWaits(InputStream*) {
    return 0;
}

// Gives an empty string rather than null, so the slot's result can be used as text without a
// check.
const char* streamNoMediaType(InputStream*) {
    return "";
}

namespace {

struct MemoryState {
    const unsigned char* data;
    uint32_t size;
    uint32_t position;  // may lie beyond the end after a seek
    int seekable;
};

MemoryState* memoryState(InputStream* s) {
    return static_cast<MemoryState*>(s->state);
}

void memoryClose(InputStream* s) {
    // The state goes first, because its pointer is read from the record that is deleted next.
    delete memoryState(s);
    delete s;
}

int memoryRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    MemoryState* m = memoryState(s);
    // After a seek beyond the end the unsigned subtraction would wrap to a huge count, so that
    // case gives 0: the read delivers nothing and still returns 1, an end and not an error. With
    // size 10 and position 8, a request for 4 gives 2.
    uint32_t left = m->position < m->size ? m->size - m->position : 0;
    uint32_t n = count < left ? count : left;
    if (n) std::memcpy(buffer, m->data + m->position, n);
    m->position += n;
    *got = n;
    return 1;
}

int32_t memorySeek(InputStream* s, int32_t offset) {
    MemoryState* m = memoryState(s);
    if (!m->seekable) return 0;
    if (offset < 0) return -1;  // as a file refuses a position before its start
    m->position = static_cast<uint32_t>(offset);
    return offset;
}

int32_t memoryTell(InputStream* s) {
    return static_cast<int32_t>(memoryState(s)->position);
}
int32_t memorySize(InputStream* s) {
    MemoryState* m = memoryState(s);
    return m->seekable ? static_cast<int32_t>(m->size) : 0;
}
int memoryIsSeekable(InputStream* s) {
    return memoryState(s)->seekable;
}

struct PrefixedState {
    InputStream* inner;
    unsigned char* head;
    uint32_t size;
    uint32_t position;
};

PrefixedState* prefixedState(InputStream* s) {
    return static_cast<PrefixedState*>(s->state);
}

void prefixedClose(InputStream* s) {
    PrefixedState* p = prefixedState(s);
    p->inner->close(p->inner);
    delete[] p->head;
    delete p;
    delete s;
}

int prefixedRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    PrefixedState* p = prefixedState(s);
    // One call does not mix the two sources: with 10 head bytes left, a request for 4096 returns
    // 10 and the next call goes to inner. A short count therefore does not mean the end.
    if (p->position < p->size) {
        uint32_t left = p->size - p->position;
        uint32_t n = count < left ? count : left;
        std::memcpy(buffer, p->head + p->position, n);
        p->position += n;
        *got = n;
        return 1;
    }
    return p->inner->read(p->inner, buffer, count, got);
}

int32_t prefixedSeek(InputStream*, int32_t) {
    return 0;
}
int32_t prefixedTell(InputStream*) {
    return 0;
}
int32_t prefixedSize(InputStream*) {
    return 0;
}
int prefixedIsSeekable(InputStream*) {
    return 0;
}
int prefixedWaiting(InputStream* s) {
    PrefixedState* p = prefixedState(s);
    // Unread head bytes can be delivered at once, so inner is asked only after they are used up.
    return p->position >= p->size && p->inner->waiting(p->inner);
}
const char* prefixedMediaType(InputStream* s) {
    PrefixedState* p = prefixedState(s);
    return p->inner->mediaType(p->inner);
}

}  // namespace

InputStream* openPrefixedStream(InputStream* inner, const void* head, uint32_t size) {
    if (!inner) return nullptr;
    // If the outer allocation fails, the initializer is skipped and no head buffer is left behind.
    // Size 0 still allocates one byte, and reads then go straight to inner.
    auto* p = new (std::nothrow) PrefixedState{inner, new (std::nothrow) unsigned char[size ? size : 1], size, 0};
    auto* s = p && p->head ? new (std::nothrow) InputStream{.close = prefixedClose,
                                                            .read = prefixedRead,
                                                            .seek = prefixedSeek,
                                                            .tell = prefixedTell,
                                                            .size = prefixedSize,
                                                            .isSeekable = prefixedIsSeekable,
                                                            .waiting = prefixedWaiting,
                                                            .mediaType = prefixedMediaType,
                                                            .state = p}
                           : nullptr;
    if (!s) {
        // Here p may be null, hold a null head or merely lack its record; deleting null does
        // nothing. Closing inner too means the caller has given it up whatever the result.
        if (p) delete[] p->head;
        delete p;
        inner->close(inner);
        return nullptr;
    }
    if (size) std::memcpy(p->head, head, size);
    return s;
}

InputStream* openMemoryStream(const void* data, uint32_t size, int seekable) {
    // The flag is stored as 0 or 1 because memoryIsSeekable returns it unchanged.
    auto* m =
        new (std::nothrow) MemoryState{static_cast<const unsigned char*>(data), size, 0, seekable ? 1 : 0};
    if (!m) return nullptr;
    auto* s = new (std::nothrow) InputStream{.close = memoryClose,
                                             .read = memoryRead,
                                             .seek = memorySeek,
                                             .tell = memoryTell,
                                             .size = memorySize,
                                             .isSeekable = memoryIsSeekable,
                                             .waiting = streamNeverWaits,
                                             .mediaType = streamNoMediaType,
                                             .state = m};
    if (!s) delete m;
    return s;
}

}  // namespace quorbel
