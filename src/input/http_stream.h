// HTTP stream: an InputStream fed by a reader thread through a ring buffer.
#pragma once

#include "input/input_stream.h"

namespace quorbel {

// Opens an "http://" URL. notifyWindow (an HWND) receives the buffering notices.
InputStream* openHttpStream(const char* url, void* notifyWindow);

// Internet handles the HTTP streams hold open right now (0 once every stream is closed).
int liveHttpHandles();

}  // namespace quorbel
