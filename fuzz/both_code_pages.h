// Runs a fuzz input under both code pages of the record: UTF-8, as under the manifest, and
// the legacy Windows-1252 that a system ignoring the manifest has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text_codepage.h"

namespace quorbel {

inline void underBothCodePages(void (*oneInput)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
    for (const CodePage* codePage : {&kUtf8CodePage, &kWindows1252}) {
        setRecordCodePage(codePage);
        oneInput(data, size);
    }
    setRecordCodePage(nullptr);
}

}  // namespace quorbel
