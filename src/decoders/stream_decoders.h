// Entry points of the MP3 and Ogg Vorbis decoders that take an already open stream,
// for tests and fuzz targets that feed them bytes from memory.
#pragma once

#include "engine/modules.h"
#include "input/input_stream.h"

namespace quorbel {

// As the module's open slot, but on `input` (owned from here on, closed on failure
// too; nullptr is refused). The module must have been set up by its initialiser.
int openMp3Stream(DecoderModule* module, InputStream* input);
int openOggStream(DecoderModule* module, InputStream* input);

}  // namespace quorbel
