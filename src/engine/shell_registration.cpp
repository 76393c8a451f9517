#include "engine/shell_registration.h"

#include <iterator>
#include <string>

#include "base/text.h"
#include "engine/engine.h"

namespace quorbel {

namespace {

constexpr std::size_t kValueChars = 1024;

struct KeyRow {
    const char* path;
    const char* format;  // nullptr: the key is only created; "%P" stands for the exe path
};

// The two file types and the folder verbs, in the order they are written, with the
// playlist extensions between the audio type and the playlist type. "%P" is the
// executable's path; "%1" is left for the shell.
constexpr KeyRow kAudioTypeKeys[] = {
    {"Quorbel.Audio", "Quorbel Audio file"},
    {"Quorbel.Audio\\DefaultIcon", "%P,1"},
    {"Quorbel.Audio\\Shell", nullptr},
    {"Quorbel.Audio\\Shell\\Open", nullptr},
    {"Quorbel.Audio\\Shell\\Open\\command", "\"%P\" \"%1\""},
    {"Quorbel.Audio\\Shell\\Quorbel Queue", nullptr},
    {"Quorbel.Audio\\Shell\\Quorbel Queue\\command", "\"%P\" \"%1\" -add"},
    {"Quorbel.Audio\\Shell\\Quorbel Play", nullptr},
    {"Quorbel.Audio\\Shell\\Quorbel Play\\command", "\"%P\" \"%1\""},
};
constexpr KeyRow kPlaylistTypeKeys[] = {
    {"Quorbel.Playlist", "Quorbel Playlist"},
    {"Quorbel.Playlist\\DefaultIcon", "%P,2"},
    {"Quorbel.Playlist\\Shell", nullptr},
    {"Quorbel.Playlist\\Shell\\Open", nullptr},
    {"Quorbel.Playlist\\Shell\\Open\\command", "\"%P\" \"%1\""},
    {"Quorbel.Playlist\\Shell\\Quorbel Queue", nullptr},
    {"Quorbel.Playlist\\Shell\\Quorbel Queue\\command", "\"%P\" \"%1\" -add"},
    {"Quorbel.Playlist\\Shell\\Quorbel Play", nullptr},
    {"Quorbel.Playlist\\Shell\\Quorbel Play\\command", "\"%P\" \"%1\""},
    {"Folder\\Shell\\Quorbel Play", nullptr},
    {"Folder\\Shell\\Quorbel Play\\command", "\"%P\" \"%1\""},
    {"Folder\\Shell\\Quorbel Queue\\command", "\"%P\" \"%1\" -add"},
};

constexpr const char* kPlaylistExtensions[] = {"m3u", "m3u8", "pls"};

// The verb older versions wrote: the command key first, then the verb itself.
constexpr const char* kOldVerbKeys[] = {
    "Quorbel.Audio\\Shell\\Enqueue in Quorbel\\command",
    "Quorbel.Audio\\Shell\\Enqueue in Quorbel",
    "Quorbel.Playlist\\Shell\\Enqueue in Quorbel\\command",
    "Quorbel.Playlist\\Shell\\Enqueue in Quorbel",
};

std::string expand(const char* format, const char* exePath) {
    std::string out;
    for (const char* c = format; *c; ++c) {
        if (c[0] == '%' && c[1] == 'P') {
            out += exePath;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// An earlier registration's value is ours too, whichever of the two types it names.
bool ourFileType(const char* type) { return sameNoCase(type, kAudioFileType) || sameNoCase(type, kPlaylistFileType); }

int writeRows(const RegistryOps& registry, const KeyRow* rows, std::size_t count, const char* exePath) {
    int ok = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const KeyRow& row = rows[i];
        int done = row.format ? registry.writeValue(registry.context, row.path, nullptr,
                                                    expand(row.format, exePath).c_str())
                              : registry.createKey(registry.context, row.path);
        if (!done) ok = 0;
    }
    return ok;
}

}  // namespace

bool safeKeyName(const char* ext) {
    if (!ext || !*ext) return false;
    for (const char* c = ext; *c; ++c) {
        if (*c == '\\') return false;
    }
    return true;
}

int associateExtension(const RegistryOps& registry, const char* ext, const char* fileType) {
    if (!safeKeyName(ext)) return 1;
    std::string key = std::string(".") + ext;
    char current[kValueChars] = "";
    if (registry.readValue(registry.context, key.c_str(), nullptr, current, sizeof current) &&
        current[0] && !ourFileType(current)) {
        // Keep the other program's type before it is replaced; without that, stop here.
        if (!registry.writeValue(registry.context, key.c_str(), kPreviousTypeValue, current)) return 0;
    }
    return registry.writeValue(registry.context, key.c_str(), nullptr, fileType);
}

int registerExtensions(const RegistryOps& registry, const DecoderModule* modules, int count) {
    int ok = 1;
    for (int i = 0; i < count; ++i) {
        for (const ExtensionEntry* entry = modules[i].extensions; entry; entry = entry->next) {
            if (!associateExtension(registry, entry->ext, kAudioFileType)) ok = 0;
        }
    }
    return ok;
}

int registerFileTypes(const RegistryOps& registry, const char* exePath) {
    if (!exePath || !*exePath) return 0;
    int ok = writeRows(registry, kAudioTypeKeys, std::size(kAudioTypeKeys), exePath);
    for (const char* ext : kPlaylistExtensions) {
        if (!associateExtension(registry, ext, kPlaylistFileType)) ok = 0;
    }
    if (!writeRows(registry, kPlaylistTypeKeys, std::size(kPlaylistTypeKeys), exePath)) ok = 0;
    for (const char* key : kOldVerbKeys) {
        if (!registry.deleteKey(registry.context, key)) ok = 0;
    }
    return ok;
}

}  // namespace quorbel
