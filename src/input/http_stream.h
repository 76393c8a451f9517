// HTTP stream: an InputStream fed by a reader thread through a ring buffer.
#pragma once

#include "input/input_stream.h"

namespace quorbel {

// Opens an "http://" URL. notifyWindow (an HWND) receives the buffering notices.
InputStream* openHttpStream(const char* url, void* notifyWindow);

}  // namespace quorbel
