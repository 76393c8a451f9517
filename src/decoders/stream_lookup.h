// The decoder of a radio stream, chosen once the server has answered: by the media type it
// names, then by the first bytes, then by the URL's extension. A playlist in place of audio
// is read and its first entry played. Portable: the stream comes from the opener given.
#pragma once

#include "engine/engine.h"
#include "input/input_stream.h"

namespace quorbel {

struct StreamOpener {
    InputStream* (*open)(const char* url, void* notifyWindow);
    int (*failure)(InputStream* stream);  // why a stream gave nothing (StreamFailure)
};

// An in_*.dll that lists the URL's extension is asked first, with the URL. Otherwise the
// stream is opened once and its bytes go on to the MP3 or Ogg Vorbis decoder. nullptr when
// nothing plays, with engine->openFailure saying why.
DecoderModule* findStreamDecoderWith(EngineState* engine, const char* url, const StreamOpener& opener);

}  // namespace quorbel
