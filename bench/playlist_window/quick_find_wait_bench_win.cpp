// The user-interface thread during quick find and select all over 100 000 records whose
// files are absent (tags never read), ReadSelID3tag on, in a real playlist window with the
// playlist's worker running as in the program: each key's own handling, and the longest
// message the thread then handles until every selection read has come back.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "playlist/playlist.h"
#include "playlist/playlist_worker_win.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/quick_find_win.h"
#include "resources/resource_ids.h"

using namespace quorbel;

namespace {

constexpr int kRecords = 100000;
constexpr int kListWidth = 800, kListHeight = 600;

double now() {
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Dispatches until the reads are back; the longest single message.
double pumpUntilRead(const Playlist* pl, double* took) {
    // The time runs over waiting as well as handling, so took is the whole delay until the reads
    // are back, while the result covers one dispatched message. With no read waiting the result is
    // 0.
    const double start = now();
    double longest = 0;
    // Gives up after two minutes so that a read that never returns cannot hang the run. The limit
    // is checked between batches of messages, and a took of about 120 000 means reads may still be
    // waiting.
    while (tagReadsWaiting(pl) && now() - start < 120000) {
        // Sleeps until a message arrives, but for 50 ms at most, so the count of waiting reads is
        // checked again even when the queue stays quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Started after PeekMessageA has returned, so fetching the message is not counted,
            // only its handling.
            const double t = now();
            TranslateMessage(&m);
            DispatchMessageA(&m);
            longest = std::max(longest, now() - t);
        }
    }
    *took = now() - start;
    return longest;
}

void fill(Playlist* pl) {
    pl->view->beginUpdate(pl->view->view);
    for (int i = 0; i < kRecords; ++i) {
        char path[96], title[32];
        std::snprintf(path, sizeof path, "Z:\\nowhere\\quorbel-bench\\%06d.mp3", i);
        // Two letters vary with the index: 30 gives 'a' + 4 and 'a' + 1, hence "Track eb 000030".
        // The word Track is in every title, so with case ignored both "t" and "tr" occur in all of
        // them.
        std::snprintf(title, sizeof title, "Track %c%c %06d", 'a' + i % 26, 'a' + i / 26 % 26, i);
        TrackRecord* r = createTrack(path);
        // Only the title is set; tagSource stays as createTrack left it.
        r->title = copyText(title);
        appendTrack(pl, r, pl->generation);
    }
    pl->view->endUpdate(pl->view->view);
}

void holdControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks the key as held in this thread's table, which is what a handler called
    // through SendMessageA on the same thread sees.
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    settings() = Settings{};
    settings().ShowPlaylist = 1;
    settings().ReadSelID3tag = 1;
    settings().Fileonce = 0;
    settings().QuickFindSearchTerm = kFindTitles;
    const PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
    const std::int32_t* b = skin->listBorders;
    settings().PlaylistLeft = 0;
    settings().PlaylistTop = 0;
    settings().PlaylistRight = kListWidth + b[0] + b[2];
    settings().PlaylistBottom = kListHeight + b[1] + b[3];
    registerInterfaceClass();

    Playlist* pl = createPlaylist();
    // The worker is started before the window and the records exist, so it is running before the
    // first key selects anything.
    if (!startPlaylistWorker(pl)) return 1;
    PlaylistView table{};
    fillPlaylistWindowViewSlots(&table);
    table.titleChanged = [](void*, const TrackRecord*) {};
    table.playerRedraw = [](void*) {};
    setPlaylistView(pl, &table);
    if (!createPlaylistWindow(pl)) return 1;
    ListView* lv = playlistView();
    // Filled only after the view is attached and the window created, so the rows reach the list
    // through the view's slots.
    fill(pl);
    UpdateWindow(lv->hwnd);
    toggleQuickFind();
    HWND edit = GetDlgItem(quickFindWindow(), IDC_FIND_TEXT);
    if (!edit) return 2;

    // One letter in every title, then a narrower one, then back to empty.
    for (const char* keys : {"t", "r", "\b\b"}) {
        // Each character is a separate measurement, so the field goes through "t", "tr", "t" and
        // empty, and each step waits for its reads before the next key.
        for (const char* k = keys; *k; ++k) {
            const double t = now();
            // The cast through unsigned char keeps a character above 127 from being sign-extended
            // into a huge WPARAM.
            SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*k)), 1);
            UpdateWindow(lv->hwnd);
            // Read before the pump starts, so the key's own handling stays apart from the messages
            // that come after it.
            const double key = now() - t;
            double took = 0;
            const double longest = pumpUntilRead(pl, &took);
            std::printf("quick find over %d records, files absent, key '%s': the key %.1f ms; then every "
                        "selection read back after %.0f ms, longest message meanwhile %.1f ms\n",
                        kRecords, *k == '\b' ? "Backspace" : std::string(1, *k).c_str(), key, took, longest);
        }
    }
    closeQuickFind();
    holdControl(true);
    const double t = now();
    SendMessageA(lv->hwnd, WM_KEYDOWN, 'A', 0);
    UpdateWindow(lv->hwnd);
    const double key = now() - t;
    // Control is released before pumping, so the messages handled during the wait do not see it
    // held.
    holdControl(false);
    double took = 0;
    const double longest = pumpUntilRead(pl, &took);
    std::printf("select all over %d records, files absent: the key %.1f ms; then every selection read back after "
                "%.0f ms, longest message meanwhile %.1f ms\n", kRecords, key, took, longest);

    destroyPlaylistWindow();
    // The table is a local of this function, so it is taken off the playlist before the playlist
    // is destroyed.
    setPlaylistView(pl, nullptr);
    destroyPlaylist(pl);
    releaseBuiltInPlaylistSkin();
    std::fflush(stdout);
    return 0;
}
