// The built-in playlist skin archive, resource "SKIN" 192 of the program image.
#include <windows.h>

#include "playlist_window/skin_archive.h"
#include "resources/resource_ids.h"

namespace quorbel {

SkinArchive* openSkinArchive() {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(IDR_PLAYLIST_SKIN), QUORBEL_SKIN_RESOURCE_TYPE);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return nullptr;
    return scanSkinArchive(data, SizeofResource(module, resource));
}

}  // namespace quorbel
