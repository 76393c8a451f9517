// Range replacement for the tag writers. Growing a tag in place would move every audio
// byte through the file itself, where an error half-way loses audio; a copy beside the
// original costs one more pass over the file and never does.
#include "tags/file_rewrite.h"

#include <algorithm>
#include <vector>

namespace quorbel {

namespace {

constexpr size_t kCopyBlock = 0x10000;

bool copyRange(TagFile& from, int64_t begin, int64_t end, TagFile& to, int64_t& out,
               std::vector<uint8_t>& buffer) {
    while (begin < end) {
        size_t n = static_cast<size_t>(std::min<int64_t>(end - begin, kCopyBlock));
        if (from.readAt(begin, buffer.data(), n) != n) return false;
        if (to.writeAt(out, buffer.data(), n) != n) return false;
        begin += static_cast<int64_t>(n);
        out += static_cast<int64_t>(n);
    }
    return true;
}

bool writeBytes(TagFile& to, int64_t& out, const uint8_t* bytes, size_t n) {
    if (n && to.writeAt(out, bytes, n) != n) return false;
    out += static_cast<int64_t>(n);
    return true;
}

}  // namespace

int rewriteFile(TagFileSystem& files, const char* path, TagFilePtr& file, const Splice* splices, int count,
                bool alwaysCopy) {
    int64_t size = file ? file->size() : -1;
    if (size < 0) return 0;
    bool sameLength = true;
    int64_t at = 0;
    for (int i = 0; i < count; ++i) {
        const Splice& s = splices[i];
        if (s.offset < at || s.oldLength < 0 || s.oldLength > size - s.offset) return 0;
        at = s.offset + s.oldLength;
        sameLength = sameLength && s.oldLength == static_cast<int64_t>(s.length);
    }
    if (sameLength && !alwaysCopy) {
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            int64_t out = splices[i].offset;
            ok = writeBytes(*file, out, splices[i].bytes, splices[i].length) && ok;
        }
        return file->flush() && ok;
    }
    TagFilePtr copy = files.createBeside(path);
    if (!copy) return 0;
    std::vector<uint8_t> buffer(kCopyBlock);
    int64_t in = 0, out = 0;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        ok = copyRange(*file, in, splices[i].offset, *copy, out, buffer) &&
             writeBytes(*copy, out, splices[i].bytes, splices[i].length);
        in = splices[i].offset + splices[i].oldLength;
    }
    ok = ok && copyRange(*file, in, size, *copy, out, buffer) && copy->flush();
    if (!ok) {
        files.discard(std::move(copy));
        return 0;
    }
    file.reset();  // the original must be closed before it can be replaced
    return files.replaceWith(std::move(copy), path) ? 1 : 0;
}

int insertBytes(TagFileSystem& files, const char* path, TagFilePtr& file, int64_t p, int64_t n) {
    if (n < 0) return 0;
    std::vector<uint8_t> zeros(static_cast<size_t>(n));
    Splice s = {.offset = p, .oldLength = 0, .bytes = zeros.data(), .length = zeros.size()};
    return rewriteFile(files, path, file, &s, 1);
}

}  // namespace quorbel
