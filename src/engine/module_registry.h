// Initialisers of the engine's built-in modules, one per module, each in its own file.
// Called on the engine thread as it starts; each fills every slot of its table.
#pragma once

#include "engine/modules.h"

namespace quorbel {
struct EngineState;
}

namespace quorbel {

void initPluginBridge(DecoderModule* module);  // decoders/plugin_bridge.cpp
void initOggDecoder(DecoderModule* module);    // decoders/ogg_decoder.cpp
void initWavDecoder(DecoderModule* module);    // decoders/wav_decoder.cpp
void initMp3Decoder(DecoderModule* module);    // decoders/mp3_decoder.cpp

void initWaveOutOutput(OutputModule* out);     // output/waveout.cpp
void initDirectSoundOutput(OutputModule* out); // output/dsound.cpp
void initWavWriterOutput(OutputModule* out);   // output/wav_writer.cpp

void initEqualiserStage(EqualiserStage* stage);  // engine/equaliser.cpp

// The decoder for an http or https URL, by what its server sends (decoders/stream_lookup_win.cpp).
DecoderModule* findRadioDecoder(EngineState* engine, const char* url);

}  // namespace quorbel
