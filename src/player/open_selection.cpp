// Taking the add-files dialog's result apart without reading past its buffer.
#include "player/open_selection.h"

#include <cstring>

#include "base/text_codepage.h"

namespace quorbel {
namespace {

// The length of the text at `at`, or -1 when no NUL ends it inside the buffer.
long textLength(const char* buffer, std::size_t size, std::size_t at) {
    if (at >= size) return -1;
    const void* end = std::memchr(buffer + at, 0, size - at);
    return end ? static_cast<const char*>(end) - (buffer + at) : -1;
}

void copyDirectory(const char* text, std::size_t length, char (&out)[kPathBytes]) {
    if (pathChars(text, length) + 2 > kPathChars) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, text, length);
    out[length] = 0;
    if (length && text[length - 1] != '\\') std::strcat(out, "\\");
}

}  // namespace

int forEachChosenFile(const char* buffer, std::size_t size, std::size_t fileOffset, ChosenPathFn onPath,
                      void* context, char (&lastDirectory)[kPathBytes]) {
    const long first = textLength(buffer, size, 0);
    if (first <= 0) return 0;
    const auto firstLength = static_cast<std::size_t>(first);
    // One file: the first text is its whole path, and the name starts inside it.
    if (fileOffset > 0 && fileOffset <= firstLength) {
        if (pathChars(buffer, firstLength) >= kPathChars) return 0;
        std::size_t folder = fileOffset;
        while (folder > 0 && buffer[folder - 1] != '\\' && buffer[folder - 1] != '/') --folder;
        copyDirectory(buffer, folder, lastDirectory);
        onPath(context, buffer);
        return 1;
    }
    // Several: the folder, then names, each ended by NUL, the list by an empty text. The
    // folder and a name together can exceed the path limit: such a name is skipped.
    copyDirectory(buffer, firstLength, lastDirectory);
    const bool rootLike = firstLength && buffer[firstLength - 1] == '\\';
    int count = 0;
    char path[kPathBytes];
    for (std::size_t at = firstLength + 1;;) {
        const long name = textLength(buffer, size, at);
        if (name <= 0) break;
        const auto nameLength = static_cast<std::size_t>(name);
        const std::size_t joined = firstLength + (rootLike ? 0 : 1) + nameLength;
        if (pathChars(buffer, firstLength) + (rootLike ? 0 : 1) + pathChars(buffer + at, nameLength) < kPathChars) {
            std::memcpy(path, buffer, firstLength);
            std::size_t n = firstLength;
            if (!rootLike) path[n++] = '\\';
            std::memcpy(path + n, buffer + at, nameLength);
            path[joined] = 0;
            onPath(context, path);
            ++count;
        }
        at += nameLength + 1;
    }
    return count;
}

}  // namespace quorbel
