// Drives the tag code on real files for the end-to-end scripts: "read FILE", "access
// FILE", "length FILE", "write FILE [--no-v2] [--no-native-ogg] field=value ..." (title,
// artist, album, year, comment, track, genre as an index, length in seconds; "%XX" in a
// value is the code page byte XX, so that any text passes a command line), "worklength
// FILE [--no-v2]" (the Length command: worked out afresh, then written), "readonly FILE"
// (sets the attribute, as chmod cannot for root), or "rename PATTERN [--hold FILE]
// [--set field=value] FILE ..." (each file's tags read, then renamed; --hold keeps a file
// open through the engine's own file stream, as playing does). Prints what it found as
// key=value lines.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "input/input_stream.h"
#include "tags/rename.h"
#include "tags/tag_dispatch.h"
#include "tags/track_record.h"

using namespace quorbel;

static void print(const char* key, const char* value) {
    std::printf("%s=%s\n", key, value ? value : "<none>");
}

static void show(const TrackRecord* r) {
    print("title", r->title);
    print("artist", r->artist);
    print("album", r->album);
    print("year", r->year);
    print("comment", r->comment);
    print("track", r->trackText);
    print("genre", columnGenre(r));
    print("length", columnLength(r));
    std::printf("tagSource=%d\n", r->tagSource);
}

static std::string unescape(const char* v) {
    std::string out;
    for (; *v; ++v) {
        if (v[0] == '%' && std::isxdigit(static_cast<unsigned char>(v[1])) &&
            std::isxdigit(static_cast<unsigned char>(v[2]))) {
            out.push_back(static_cast<char>(std::strtol(std::string(v + 1, 2).c_str(), nullptr, 16)));
            v += 2;
        } else {
            out.push_back(*v);
        }
    }
    return out;
}

static bool apply(TrackRecord* r, const char* arg) {
    const char* eq = std::strchr(arg, '=');
    if (!eq) return false;
    std::string value = unescape(eq + 1);
    const char* v = value.c_str();
    size_t n = static_cast<size_t>(eq - arg);
    auto is = [&](const char* key) { return std::strlen(key) == n && std::strncmp(arg, key, n) == 0; };
    if (is("title"))
        setTitle(r, v);
    else if (is("artist"))
        setArtist(r, v);
    else if (is("album"))
        setAlbum(r, v);
    else if (is("year"))
        setYear(r, v);
    else if (is("comment"))
        setComment(r, v);
    else if (is("track"))
        setTrackText(r, v);
    else if (is("genre"))
        r->genre = static_cast<uint8_t>(std::atoi(v)), r->tagDirty = 1;
    else if (is("length"))
        setTrackLength(r, static_cast<uint32_t>(std::atol(v))), r->tagDirty = 1;
    else
        return false;
    return true;
}

// "rename PATTERN [--hold FILE] [--set field=value] FILE ...": one "renamed=R PATH" line
// per file (the new path when R is 1), then "failures=N". A --set applies to the next file.
static int renameFiles(int argc, char** argv) {
    int pattern = std::atoi(argv[2]);
    InputStream* held = nullptr;
    const char* set = nullptr;
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            held = openInputStream(argv[++i], nullptr);
            if (!held) return 3;
            continue;
        }
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            set = argv[++i];
            continue;
        }
        TrackRecord* r = createTrack(argv[i]);
        readTrackTags(r);
        if (set) apply(r, set);
        set = nullptr;  // for the next file only
        int ok = renameByTags(r, pattern);
        failures += !ok;
        std::printf("renamed=%d %s\n", ok, r->path);
        destroyTrack(r);
    }
    std::printf("failures=%d\n", failures);
    if (held) held->close(held);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (std::strcmp(argv[1], "rename") == 0) {
        int rc = renameFiles(argc, argv);
        std::fflush(stdout);
        return rc;
    }
    TrackRecord* r = createTrack(argv[2]);
    int rc = 0;
    if (std::strcmp(argv[1], "access") == 0) {
        std::printf("access=%d\n", checkFileAccess(r));
    } else if (std::strcmp(argv[1], "read") == 0) {
        readTrackTags(r);
        show(r);
    } else if (std::strcmp(argv[1], "length") == 0) {
        readTrackLength(r);
        print("length", columnLength(r));
        std::printf("seconds=%u\n", r->trackLength);
    } else if (std::strcmp(argv[1], "readonly") == 0) {
        rc = SetFileAttributesA(argv[2], FILE_ATTRIBUTE_READONLY) ? 0 : 3;
    } else if (std::strcmp(argv[1], "worklength") == 0) {
        if (argc > 3 && std::strcmp(argv[3], "--no-v2") == 0) settings().SuportID3v2 = 0;
        readTrackTags(r);
        std::printf("before=%u\n", r->trackLength);
        std::printf("changed=%d\n", workOutTrackLength(r));
        std::printf("seconds=%u\ndirty=%d\n", r->trackLength, r->tagDirty);
        std::printf("written=%d\n", writeTrackTags(r));
    } else if (std::strcmp(argv[1], "write") == 0) {
        auto option = [](const char* a) { return std::strncmp(a, "--", 2) == 0; };
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--no-v2") == 0) settings().SuportID3v2 = 0;
            if (std::strcmp(argv[i], "--no-native-ogg") == 0) settings().PreferNativeOGGtags = 0;
        }
        readTrackTags(r);
        for (int i = 3; i < argc; ++i)
            if (!option(argv[i]) && !apply(r, argv[i])) rc = 2;
        int written = writeTrackTags(r);
        std::printf("written=%d\ndirty=%d\n", written, r->tagDirty);
    } else {
        rc = 2;
    }
    destroyTrack(r);
    std::fflush(stdout);
    return rc;
}
