// Resource numbers of the executable; shared by the resource script and the code.
// Plain #defines because windres reads this file too.
#pragma once

#define IDI_QUORBEL 110

// The built-in player skin (drawn by tools/make_skin.py).
#define IDB_SKIN_UP 101
#define IDB_SKIN_TEXT_FONT 115
#define IDB_SKIN_TIME_FONT 116
#define IDB_SKIN_DOWN 132

// The player's context menu (its first popup) and its commands. The Skin submenu's items
// are 5000 ("Default") and 5001 ... (player/skin_list.h): no command below uses 5000-5050.
#define IDR_PLAYER_MENU 111
#define IDM_OPEN 40001
#define IDM_OPEN_URL 40002
#define IDM_PLAYLIST_EDITOR 40003
#define IDM_OPTIONS 40004
#define IDM_ABOUT 40005
#define IDM_EXIT 40006
#define IDM_REPEAT 40008
#define IDM_SHUFFLE 40009
#define IDM_PLAY 40010
#define IDM_STOP 40011
#define IDM_PAUSE 40012
#define IDM_EJECT 40013
#define IDM_NEXT 40014
#define IDM_PREVIOUS 40015
#define IDM_VOLUME_UP 40016
#define IDM_VOLUME_DOWN 40017
#define IDM_SKIP_FORWARDS 40022
#define IDM_SKIP_BACKWARDS 40023
#define IDM_ABOUT_BOX 40024
#define IDM_TOGGLE_PLAYLIST 40026
#define IDM_OUTLINE_ELEMENTS 40027
#define IDM_SWITCH_SKIN 40028
#define IDM_EQUALISER 40033
#define IDM_DESTROY_PLAYER 40035
#define IDM_ADD 40039
#define IDM_SKIN_DEFAULT_ITEM 5000

// The built-in playlist skin: a ZIP archive of "Skin.def" and its bitmaps
// (tools/make_playlist_skin.py), of resource type "SKIN".
#define IDR_PLAYLIST_SKIN 192
#define QUORBEL_SKIN_RESOURCE_TYPE "SKIN"
