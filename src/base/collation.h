// The order of a sorted column: the user's locale's, ignoring case. Portable header; the
// Win32 build asks the platform (the sort keys of LCMapStringEx, which order as
// CompareStringEx does), the native build folds each letter (base/text.h) and keeps the
// code points' order.
//
// Threads: any.
#pragma once

#include <string>

namespace quorbel {

// Bytes whose plain comparison (std::string's) is the order of the texts.
std::string sortKey(const char* text);

}  // namespace quorbel
