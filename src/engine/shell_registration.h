// The file types the shell associates with the program: the per-extension keys the
// engine writes for every decoder's extensions, and the two file types, their verbs and
// the folder verbs the options dialog writes. Written against a small registry interface
// so that the logic builds and is tested natively; shell_registration_win.cpp holds the
// classes-root glue.
#pragma once

#include <cstddef>

#include "engine/modules.h"

namespace quorbel {

inline constexpr char kPlaylistFileType[] = "Quorbel.Playlist";
// Where an extension key keeps the default value registration replaced, so that the
// other program's association is not lost without trace.
inline constexpr char kPreviousTypeValue[] = "Quorbel.Previous";

// Keys are named by their path below one root; a null value name is the key's default.
// Every call returns 1 on success and 0 on failure.
struct RegistryOps {
    void* context;
    // Creates the key (and any missing parents) or opens it.
    int (*createKey)(void* context, const char* path);
    // Reads a string value; 0 when the key or value is missing or does not fit.
    int (*readValue)(void* context, const char* path, const char* name, char* out, std::size_t outSize);
    // Creates the key if needed and stores text with its terminating zero.
    int (*writeValue)(void* context, const char* path, const char* name, const char* text);
    // Deletes a key without subkeys; a key that is not there counts as deleted.
    int (*deleteKey)(void* context, const char* path);
};

// A plug-in declares its own extensions: an empty one, or one holding a backslash that
// would name a key elsewhere below the root, is never written.
bool safeKeyName(const char* ext);

// Points "." + ext at fileType. A default that is neither empty nor one of our two types is
// kept in kPreviousTypeValue first. An unsafe name is skipped and counts as done.
int associateExtension(const RegistryOps& registry, const char* ext, const char* fileType);

// associateExtension(kAudioFileType) for every extension of every module. Idempotent, so
// the engine and the options dialog may both run it. 1 when every write succeeded.
int registerExtensions(const RegistryOps& registry, const DecoderModule* modules, int count);

// The options dialog's keys for the two file types and the folder verbs, with exePath the
// executable's full path, then the removal of the old "Enqueue in Quorbel" verbs.
// 1 when every key was written and every old key is gone.
int registerFileTypes(const RegistryOps& registry, const char* exePath);

}  // namespace quorbel
