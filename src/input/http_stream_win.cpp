// HTTP stream. Placeholder until the reader lands: a URL opens nothing.
#include "input/http_stream.h"

namespace quorbel {

InputStream* openHttpStream(const char*, void*) { return nullptr; }

}  // namespace quorbel
