// Resource numbers of the executable; shared by the resource script and the code.
// Plain #defines because windres reads this file too.
#pragma once

#define IDI_QUORBEL 110
// Document icons the shell shows for registered files; the executable's icon indices
// follow the resource numbers: 0 the program, 1 audio files, 2 playlists.
#define IDI_AUDIO_FILE 128
#define IDI_PLAYLIST_FILE 129

// The dialogs (player/dialogs_win.h) and the about box's texts, of type "TEXT".
#define IDD_ABOUT 118
#define IDD_OPTIONS 126
#define IDD_OPEN_URL 131
#define IDT_ABOUT_CREDITS 125
#define IDT_ABOUT_KEYS 149
#define IDT_ABOUT_HISTORY 156
#define QUORBEL_TEXT_RESOURCE_TYPE "TEXT"

// About dialog controls.
#define IDC_ABOUT_ICON 1012
#define IDC_ABOUT_TEXT 1013
#define IDC_ABOUT_SPEED 1014
#define IDC_ABOUT_WEB 1031
#define IDC_ABOUT_SHOW_CREDITS 1047
#define IDC_ABOUT_SHOW_KEYS 1048
#define IDC_ABOUT_SHOW_HISTORY 1049

// Open-URL dialog.
#define IDC_URL_FIELD 1037

// Options dialog.
#define IDC_OPT_ONTOP 1018
#define IDC_OPT_REGISTER 1019
#define IDC_OPT_SHORTCUTS 1020
#define IDC_OPT_OUTPUTS 1026
#define IDC_OPT_VOLUME_MODE 1027
#define IDC_OPT_AUTOEXIT 1029
#define IDC_OPT_REMEMBER_PLAYLIST 1030
#define IDC_OPT_REMAINING 1031
#define IDC_OPT_READ_ID3 1032
#define IDC_OPT_EASYMOVE 1034
#define IDC_OPT_ROTATE_ICON 1035
#define IDC_OPT_SCROLL_TITLE 1036
#define IDC_OPT_REMEMBER_LAST 1037
#define IDC_OPT_FILE_ONCE 1038
#define IDC_OPT_SKIN_PATH 1039
#define IDC_OPT_READ_SELECTED_ID3 1040
#define IDC_OPT_ID3V2 1041
#define IDC_OPT_BROWSE_SKIN 1042
#define IDC_OPT_BACKGROUND_ID3 1043
#define IDC_OPT_AUTOPLAY 1044
#define IDC_OPT_TASKBAR 1045
#define IDC_OPT_MULTIPLE 1046
#define IDC_OPT_TRACK_LENGTHS 1047
#define IDC_OPT_NATIVE_OGG 1048
#define IDC_OPT_SKIN_COUNT_SPIN 1049
#define IDC_OPT_SKIN_COUNT 1050
#define IDC_OPT_FLUSH 1051
#define IDC_OPT_TRACK_DELAY 1052
#define IDC_OPT_USE_SKIN 1053
#define IDC_OPT_TRACK_DELAY_SPIN 1055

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
// The Scale submenu: the skin's factor follows the monitor, or is fixed at 1, 2 or 3.
#define IDM_SCALE_AUTO 40040
#define IDM_SCALE_1 40041
#define IDM_SCALE_2 40042
#define IDM_SCALE_3 40043
#define IDM_SKIN_DEFAULT_ITEM 5000

// Quick find, a modeless dialog of the playlist window.
#define IDD_QUICK_FIND 158
#define IDC_FIND_TEXT 1057
#define IDC_FIND_TITLES 1058
#define IDC_FIND_ALBUMS 1059
#define IDC_FIND_ARTISTS 1060

// The built-in playlist skin: a ZIP archive of "Skin.def" and its bitmaps
// (tools/make_playlist_skin.py), of resource type "SKIN".
#define IDR_PLAYLIST_SKIN 192
#define QUORBEL_SKIN_RESOURCE_TYPE "SKIN"

// The command-line help text (type "TEXT") and the image list strip (tools/make_image_list.py).
#define IDR_HELP_TEXT 154
#define IDB_IMAGE_LIST 157

// The tray icon's ten 16 x 16 frames and their mask (tools/make_tray_icon.py).
#define IDB_TRAY_FRAMES 194
#define IDB_TRAY_MASK 196
// The same drawn at the sizes a shell asks for at 125, 150 and 200 %.
#define IDB_TRAY_FRAMES_20 197
#define IDB_TRAY_MASK_20 198
#define IDB_TRAY_FRAMES_24 199
#define IDB_TRAY_MASK_24 200
#define IDB_TRAY_FRAMES_32 201
#define IDB_TRAY_MASK_32 202
