// Resource numbers of the executable; shared by the resource script and the code.
// Plain #defines because windres reads this file too.
#pragma once

#define IDI_QUORBEL 110

// The built-in player skin (drawn by tools/make_skin.py).
#define IDB_SKIN_UP 101
#define IDB_SKIN_TEXT_FONT 115
#define IDB_SKIN_TIME_FONT 116
#define IDB_SKIN_DOWN 132
