// Choosing a radio stream's decoder from the answer itself, on one connection.
#include "decoders/stream_lookup.h"

#include <string>

#include "decoders/stream_decoders.h"
#include "input/stream_protocol.h"

namespace quorbel {
namespace {

constexpr uint32_t kSniffBytes = 4096;
constexpr size_t kPlaylistBytes = 65536;  // a station's playlist is a few lines
constexpr int kPlaylistDepth = 3;         // a list naming a list naming a stream
constexpr int kFailureNotAudio = 3;       // StreamFailure's kStreamNotAudio
constexpr int kFailureNoConnection = 1;   // kStreamNoConnection

// Reads until `size` bytes are in, the stream ends, or it has nothing more for now.
uint32_t readHead(InputStream* in, unsigned char* buffer, uint32_t size) {
    uint32_t have = 0;
    int quiet = 0;
    while (have < size) {
        uint64_t got = 0;
        int more = in->read(in, buffer + have, size - have, &got);
        // The count is added before the end is tested, so bytes delivered together with the end of
        // the stream are kept.
        have += static_cast<uint32_t>(got);
        if (!more) break;
        // An empty read is retried only while the stream reports it is waiting. The count is not
        // reset when data arrives, so the third empty read ends the loop even if bytes came in
        // between.
        if (got == 0 && (!in->waiting(in) || ++quiet > 2)) break;
    }
    return have;
}

}  // namespace

DecoderModule* findStreamDecoderWith(EngineState* engine, const char* url, const StreamOpener& opener) {
    // Clears the reason left by an earlier open, so a success returns with 0.
    engine->openFailure = 0;
    std::string current = url;
    // At most three URLs are tried: if the third also answers with a list, its entry is extracted
    // but not opened.
    for (int depth = 0; depth < kPlaylistDepth; ++depth) {
        std::string ext = urlExtension(current.c_str());
        DecoderModule& plugin = engine->decoders[kDecoderPlugin];
        if (!ext.empty()) {
            if (const ExtensionEntry* entry = findExtension(&plugin, ext.c_str())) {
                // A refusal is not final: the same URL then goes through the opener below.
                if (plugin.open(&plugin, current.c_str(), entry->tag, engine->notifyWindow) == 1) return &plugin;
            }
        }
        InputStream* in = opener.open(current.c_str(), engine->notifyWindow);
        if (!in) {
            engine->openFailure = kFailureNoConnection;
            return nullptr;
        }
        unsigned char head[kSniffBytes];
        uint32_t size = readHead(in, head, sizeof head);
        if (size == 0) {
            // The reason has to be fetched before close, while the stream still exists.
            int why = opener.failure(in);
            engine->openFailure = why ? why : kFailureNotAudio;
            in->close(in);
            return nullptr;
        }
        StreamKind kind = streamKindOf(in->mediaType(in), head, size, current.c_str());
        if (kind == StreamKind::Mp3 || kind == StreamKind::Ogg) {
            // Sniffing has consumed the head, so it is put back in front for the decoder to start
            // at the first byte.
            InputStream* whole = openPrefixedStream(in, head, size);
            DecoderModule* module = &engine->decoders[kind == StreamKind::Mp3 ? kDecoderMp3 : kDecoderOgg];
            // Ownership passes here even on failure, so neither exit below closes the stream.
            int opened = kind == StreamKind::Mp3 ? openMp3Stream(module, whole) : openOggStream(module, whole);
            if (opened == 1) return module;
            engine->openFailure = kFailureNotAudio;
            return nullptr;
        }
        if (kind != StreamKind::M3uList && kind != StreamKind::PlsList) {
            in->close(in);
            engine->openFailure = kFailureNotAudio;
            return nullptr;
        }
        std::string text(reinterpret_cast<const char*>(head), size);
        unsigned char more[kSniffBytes];
        // The limit is checked before each piece, so the text can overshoot it: 65535 bytes plus a
        // full piece gives 69631.
        while (text.size() < kPlaylistBytes) {
            uint32_t n = readHead(in, more, sizeof more);
            if (n == 0) break;
            text.append(reinterpret_cast<const char*>(more), n);
        }
        in->close(in);
        current = firstPlaylistEntry(text.data(), text.size(), kind, current);
        if (current.empty()) break;
    }
    engine->openFailure = kFailureNotAudio;
    return nullptr;
}

}  // namespace quorbel
