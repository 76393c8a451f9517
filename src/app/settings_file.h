// Reading and writing "quorbel.ini" beside the executable with the platform's profile
// functions. User-interface thread only: once at start-up, once when the player window goes.
#pragma once

#include "base/settings.h"

namespace quorbel {

// Fills settings() from the file; a missing file or key gives the defaults. The
// remembered skins go to the Skin submenu (skin_list.h).
void loadSettings();
// Writes every key of settings() back. Write errors are not reported.
void saveSettings();

// The same against a named file, so that tests and tools need not sit beside the exe.
void loadSettingsFrom(const char* iniPath, Settings* record);
void saveSettingsTo(const char* iniPath, const Settings& record);

// Full path of "quorbel.ini" beside the running executable; 0 when it does not fit.
int settingsFilePath(char* out, int outSize);

}  // namespace quorbel
