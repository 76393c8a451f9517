// The plug-in input bridge's one outside view besides its module initialiser
// (engine/module_registry.h): the written-audio clock, for tests and diagnostics.
#pragma once

namespace quorbel {

// Milliseconds of audio the loaded plug-in has written since its start or last flush,
// derived from the frames counted; 0 when nothing is playing.
int pluginBridgeWrittenMs();

// Size of the ring between a plug-in's thread and the engine.
inline constexpr unsigned kPluginRingBytes = 65536;

}  // namespace quorbel
