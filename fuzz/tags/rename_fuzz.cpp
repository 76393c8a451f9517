// Fuzzes the rename name builder with any path and tag texts. Contract: the answer is a
// refusal, or a path in the old folder (the folder and its separator, then one name)
// that fits the path buffer and whose name holds no separator, colon, double quote,
// character Windows refuses, trailing dot or space, or device name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "base/url.h"
#include "tags/rename.h"

using namespace quorbel;

namespace {

// Splits the input at NUL bytes: path, artist, album, title; a missing piece is absent.
const char* piece(const std::string* pieces, size_t count, size_t i) {
    return i < count ? pieces[i].c_str() : nullptr;
}

bool refused(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || std::strchr("\\/:\"<>|?*", c) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int pattern = data[0] % 8;
    uint8_t track = data[1];
    std::string pieces[4];
    size_t count = 0;
    std::string current;
    for (size_t i = 2; i < size && count < 4; ++i) {
        if (data[i] == 0) {
            pieces[count++] = current;
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (count < 4) pieces[count++] = current;

    TrackRecord* r = createTrack("fuzz.mp3");
    if (!r) return 0;
    setTrackPath(r, pieces[0].c_str());
    r->artist = copyText(piece(pieces, count, 1));
    r->album = copyText(piece(pieces, count, 2));
    r->title = copyText(piece(pieces, count, 3));
    r->trackNumber = track;

    char out[kFullPathChars + 8];
    std::memset(out, 0x55, sizeof out);
    if (renamedPath(r, pattern, out, kFullPathChars)) {
        // Nothing written past the buffer it was given.
        for (size_t i = kFullPathChars; i < sizeof out; ++i)
            if (out[i] != 0x55) std::abort();
        size_t length = strnlen(out, kFullPathChars);
        if (length >= static_cast<size_t>(kFullPathChars)) std::abort();
        if (pattern < 1 || pattern > kRenamePatterns || isUrl(r->path)) std::abort();
        size_t folder = static_cast<size_t>(afterLastSeparator(r->path) - r->path);
        if (folder == 0 || std::strncmp(out, r->path, folder) != 0) std::abort();
        const char* name = out + folder;
        size_t nameLength = std::strlen(name);
        if (nameLength == 0 || nameLength > static_cast<size_t>(kMaxFileNameChars)) std::abort();
        for (const char* p = name; *p; ++p)
            if (refused(*p)) std::abort();
        if (name[nameLength - 1] == '.' || name[nameLength - 1] == ' ') std::abort();
        size_t stem = std::strcspn(name, ".");
        while (stem > 0 && name[stem - 1] == ' ') --stem;
        if (sameNoCase(name, stem, "CON") || sameNoCase(name, stem, "NUL") || sameNoCase(name, stem, "AUX") ||
            sameNoCase(name, stem, "PRN") ||
            (stem == 4 && (sameNoCase(name, 3, "COM") || sameNoCase(name, 3, "LPT")) && name[3] >= '1' &&
             name[3] <= '9'))
            std::abort();
        // The extension is the old one.
        if (std::strcmp(fileExtension(r->path), "") != 0) {
            const char* oldExt = fileExtension(r->path);
            size_t n = std::strlen(oldExt);
            std::string kept(oldExt);
            for (char& c : kept)
                if (c == '"' || c == '/' || c == ':' || c == '\\') c = '_';
            if (nameLength < n || std::strcmp(name + nameLength - n, kept.c_str()) != 0) std::abort();
        }
    }
    destroyTrack(r);
    return 0;
}
