// The process-wide settings record: one field per key of "quorbel.ini", named after
// the key, with its default. Owned by the user-interface thread; loaded once at
// start-up and saved once when the player window is destroyed (see settings_file).
// Portable: no windows.h.
#pragma once

namespace quorbel {

inline constexpr int kPlaylistColumns = 11;
// The platform's path limit in characters (UTF-16 units), terminator included, and the
// bytes a buffer needs to hold such a path in UTF-8: up to three a unit (a four-byte
// sequence is two units).
inline constexpr int kPathChars = 260;
inline constexpr int kPathBytes = (kPathChars - 1) * 3 + 1;
inline constexpr int kMaxSkinScale = 3;  // the largest fixed "SkinScale" the menu offers

enum MixerMode { kMixerMaster = 0, kMixerWave = 1, kMixerInternal = 2 };
enum QuickFindField { kFindTitles = 1, kFindAlbums = 2, kFindArtists = 3 };

struct Settings {
    // [WindowPos]
    // Column widths at 96 DPI: the list shows them scaled to its monitor's DPI. 0: worked
    // out from the skin font when the list is made (Stack, TrackNum, Length).
    int PlaylistCol[kPlaylistColumns] = {0, 200, 200, 200, 50, 0, 70, 100, 100, 100, 0};
    int PlaylistSeq[kPlaylistColumns] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int PlaylistVis[kPlaylistColumns] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1};
    int WindowX = 100;
    int WindowY = 100;
    // Kept as a rectangle: right = PlaylistX + PlaylistW, bottom = PlaylistY + PlaylistH.
    int PlaylistLeft = 100;
    int PlaylistTop = 100;
    int PlaylistRight = 100 + 300;
    int PlaylistBottom = 100 + 400;

    // [LastDirectory]
    char Directory[kPathBytes] = "";

    // [Misc]
    int Repeat = 0;
    int Shuffle = 0;
    int Ontop = 0;
    int Autoexit = 0;
    int Rememberpls = 1;
    int Remaining = 0;
    int ReadID3tag = 1;
    int SuportID3v2 = 1;
    int PreferNativeOGGtags = 1;
    int BackgroundReadID3 = 1;
    int WorkOutTrackLengths = 1;
    int AllowMultipleInstances = 0;
    int ReadSelID3tag = 1;
    int DelayTime = 0;
    int Outputmode = 1;
    int Easymove = 1;
    int RememberSkins = 4;
    int Fileonce = 1;
    int Autoplay = 0;
    int TaskBar = 0;
    int ShowPlaylist = 0;
    int RotateIcon = 1;
    int Scrolltitle = 1;
    char RememberLastSong[kPathBytes] = "";
    int QuickFindSearchTerm = kFindTitles;  // stored as "T", "M" or "A"

    // [Skin]
    unsigned short LastSkin = 0;
    int UseDefault = 1;
    int Useplaylistskin = 0;  // read and written back (as "UsePlaylistSkin"), otherwise unused
    char PlaylistSkin[kPathBytes] = "";
    int SkinScale = 0;  // the player skin's factor: 0 follows the monitor's DPI, 1-3 fix it

    // [Equalizer]
    int Active = 0;
    int Eq[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // Eq1..Eq8, lowest band first

    // [Mixer]
    int Mode = kMixerMaster;  // stored as "Master", "Wave" or "Internal"
    int InternalVolume = 60;

    // No key of its own: set at load when RememberLastSong is not empty.
    int rememberLastPlayed = 0;
};

// The one settings record of the process.
Settings& settings();

}  // namespace quorbel
