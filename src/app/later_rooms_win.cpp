// Start-up's calls into the rooms that come after it. Until a room lands its calls do
// nothing, except the playlist skin's definition, which start-up reads at its step.
#include "app/later_rooms_win.h"

#include <cstdint>

#include "playlist_window/skin_archive.h"
#include "playlist_window/skin_definition.h"

namespace quorbel {
namespace {

// The built-in playlist skin's definition, kept for the playlist window.
SkinDescription gPlaylistSkin;

}  // namespace

// --- the playlist skin and the interface window class ---------------------------------

void loadPlaylistSkinAtStartUp() {
    SkinArchive* archive = openSkinArchive();
    unsigned char* bytes = nullptr;
    std::uint32_t length = 0;
    if (archive && readArchiveEntry(archive, "Skin.def", &bytes, &length)) {
        gPlaylistSkin = parseSkinDescription(reinterpret_cast<const char*>(bytes), length);
        freeArchiveBuffer(bytes);
    }
    if (archive) closeSkinArchive(archive);
}

int registerInterfaceClassAtStartUp() { return 1; }
void releasePlaylistSkinAtExit() { gPlaylistSkin = SkinDescription{}; }
void unregisterInterfaceClassAtExit() {}

// --- the tray icon --------------------------------------------------------------------

void createTrayIconAtStartUp(HWND) {}
void trayIconTick() {}
void trayIconTip(const char*) {}
void destroyTrayIconAtExit() {}

// --- the playlist window --------------------------------------------------------------

void createPlaylistWindowAtStartUp(HWND) {}
void destroyPlaylistWindowAtShutdown() {}
void showPlaylistWindowByOption(int) {}

}  // namespace quorbel
