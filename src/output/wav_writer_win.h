// The WAV file writer's seams: the file-name prompt (the save dialog, replaceable by tests)
// and where the suggested name comes from (the playlist's active track).
#pragma once

#include <cstdint>

namespace quorbel {

// Asks for the output file on the engine thread. `name` holds the suggestion on entry and
// the chosen path on return (capacity includes the terminating zero). 1 = chosen, 0 = cancelled.
using WavFilePrompt = int (*)(char* name, uint32_t capacity);
// Installs a prompt (nullptr = the save dialog again); returns the previous one.
WavFilePrompt setWavFilePrompt(WavFilePrompt prompt);
// The save dialog itself.
int showWavSaveDialog(char* name, uint32_t capacity);

// Fills `path` with the path of the track being written (the playlist's active record).
using ActivePathSource = void (*)(char* path, uint32_t capacity);
// Installs the source (set once at start-up, read on the engine thread); nullptr = none,
// and the dialog then suggests no name.
void setWavWriterPathSource(ActivePathSource source);

}  // namespace quorbel
