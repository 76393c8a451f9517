// Replacing byte ranges of a file without ever leaving a half-written one: ranges that
// keep their length are written in place, anything that moves the rest of the file is
// written as a complete new file beside it, which then replaces it in one step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tags/tag_file.h"

namespace quorbel {

// bytes (length bytes) take the place of the oldLength bytes at offset of the original.
struct Splice {
    int64_t offset;
    int64_t oldLength;
    const uint8_t* bytes;
    size_t length;
};

// Applies the splices (ascending, not overlapping, inside the file) to the file at path,
// open in file for reading and writing. When the file must change size, file is closed
// and the original is replaced; a failure at any point then leaves it exactly as it was.
// Returns 1 when every byte reached the file. alwaysCopy makes even a same-length change
// go through the copy, for bytes whose half-written state would break the whole file.
int rewriteFile(TagFileSystem& files, const char* path, TagFilePtr& file, const Splice* splices, int count,
                bool alwaysCopy = false);

// Makes room for n zero bytes at offset p: the safe form of growing a file in the middle.
// On return file is closed (the file was replaced); reopen it to fill the room.
int insertBytes(TagFileSystem& files, const char* path, TagFilePtr& file, int64_t p, int64_t n);

}  // namespace quorbel
