// The byte-stream interface the MP3 and Ogg Vorbis decoders read through: a local
// file or an HTTP stream behind the same six slots. Offsets and sizes are 32-bit.
// Threads: a stream is used by one thread (the engine's) at a time.
#pragma once

#include <cstdint>

namespace quorbel {

struct InputStream {
    // Releases everything, the record included; the stream is unusable afterwards.
    void (*close)(InputStream* stream);
    // Reads up to count bytes; *got = bytes delivered (0 at the end). 0 on a read error.
    int (*read)(InputStream* stream, void* buffer, uint32_t count, uint64_t* got);
    // Moves to the absolute offset; returns the new position (does nothing on HTTP).
    int32_t (*seek)(InputStream* stream, int32_t offset);
    // Current absolute offset; only when isSeekable() is 1.
    int32_t (*tell)(InputStream* stream);
    // Total size (low 32 bits); 0 for HTTP.
    int32_t (*size)(InputStream* stream);
    // 1 when seek, tell and size are meaningful.
    int (*isSeekable)(InputStream* stream);
    // 1 when the last read brought nothing but more may follow (a radio stream that is
    // reconnecting, or an engine command waiting to be taken): no end of the track.
    int (*waiting)(InputStream* stream);
    // The media type the server named, lower case ("audio/mpeg"); "" for files.
    const char* (*mediaType)(InputStream* stream);
    void* state;
};

// "http:" and "https:" URLs (with more than the scheme, any case) give an HTTP stream, anything
// else a file stream; nullptr when the file cannot be opened. notifyWindow (an HWND)
// receives an HTTP stream's buffering notices. The Windows build opens files with
// CreateFile (file_stream_win.cpp); the native build has a stdio stand-in.
InputStream* openInputStream(const char* text, void* notifyWindow);

// 1 when openInputStream treats text as an HTTP URL.
int isHttpUrl(const char* text);

// A stream over bytes the caller keeps alive until close. With seekable 0 it behaves
// like an HTTP stream (size 0, seek ignored), which lets tests and fuzz targets drive
// the decoders' streaming paths without a network.
InputStream* openMemoryStream(const void* data, uint32_t size, int seekable);

// The bytes of head (copied), then whatever inner gives; owns inner. A stream whose first
// bytes were read to tell what it is goes to its decoder this way, without a second
// connection. Not seekable; the other slots ask inner. nullptr (inner closed) on no memory.
InputStream* openPrefixedStream(InputStream* inner, const void* head, uint32_t size);

// The slots files and memory have no use for.
int streamNeverWaits(InputStream* stream);
const char* streamNoMediaType(InputStream* stream);

}  // namespace quorbel
