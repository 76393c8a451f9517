// Quick find per keystroke in a real playlist window under Wine: 100 000 synthetic records
// (titles, artists and albums from a fixed word list), keys typed into the dialog's edit
// field, timed from the key to the end of the list view's repaint. The same keystrokes
// over records whose tags were never read (their files absent), the bare substring scan
// over the same fields (the peer), select all with ReadSelID3tag on, removing every other
// row, and keys in Greek over records a third of whose titles are Greek.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "playlist/playlist.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/quick_find_win.h"
#include "resources/resource_ids.h"

using namespace quorbel;

namespace {

constexpr int kRecords = 100000;
constexpr int kListWidth = 800, kListHeight = 600;

// Milliseconds on the performance counter. The frequency is asked for once and kept, with zero
// standing for not asked yet, so later calls cost a single counter read.
double now() {
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Times of one series of repeats. An empty series gives 0 from both methods instead of reading
// past the end.
struct Figure {
    std::vector<double> ms;
    double median() {
        // Sorts the stored times in place, so their typing order is lost after this call; worst()
        // gives the same answer either way. With an even count the upper middle is taken: of 8
        // times, ms[4], the fifth smallest.
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Empties the queue without waiting, so that messages left from creating windows are not handled
// inside a later timed step.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// 18 syllables, two to a word: 324 words, each in about 1 % of the three-word titles.
const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze",
                                  "ba", "do", "fu", "ge", "hi", "jo", "pe", "qua", "we"};
constexpr unsigned kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

// Any n is folded into 0 to 323, then the quotient picks the first syllable and the remainder the
// second: 20 gives 20 / 18 = 1 and 20 % 18 = 2, hence "lomi". A title of three words holds a given
// word with a chance of about 3 / 324.
std::string word(unsigned n) {
    n %= kSyllableCount * kSyllableCount;
    return std::string(kSyllables[n / kSyllableCount]) + kSyllables[n % kSyllableCount];
}

// The same syllables in Greek, small and capital, for the titles of the Greek pass.
const char* const kGreek[] = {"\xCE\xBA\xCE\xB1", "\xCE\xBB\xCE\xBF", "\xCE\xBC\xCE\xB9", "\xCE\xBD\xCE\xB5",
                              "\xCF\x81\xCF\x85", "\xCF\x83\xCE\xB1", "\xCF\x84\xCE\xB9", "\xCE\xB2\xCE\xBF",
                              "\xCE\xB6\xCE\xB5", "\xCE\xBC\xCF\x80\xCE\xB1", "\xCE\xBD\xCF\x84\xCE\xBF",
                              "\xCF\x86\xCF\x85", "\xCE\xB3\xCE\xB5", "\xCF\x87\xCE\xB9", "\xCE\xB9\xCE\xBF",
                              "\xCF\x80\xCE\xB5", "\xCE\xBA\xCE\xBF\xCF\x85\xCE\xB1", "\xCE\xBF\xCF\x85\xCE\xB5"};
// Must keep the order of kGreek, because greekWord uses one index for both tables. Only the first
// letter of each entry is a capital.
const char* const kGreekCapital[] = {"\xCE\x9A\xCE\xB1", "\xCE\x9B\xCE\xBF", "\xCE\x9C\xCE\xB9", "\xCE\x9D\xCE\xB5",
                                     "\xCE\xA1\xCF\x85", "\xCE\xA3\xCE\xB1", "\xCE\xA4\xCE\xB9", "\xCE\x92\xCE\xBF",
                                     "\xCE\x96\xCE\xB5", "\xCE\x9C\xCF\x80\xCE\xB1", "\xCE\x9D\xCF\x84\xCE\xBF",
                                     "\xCE\xA6\xCF\x85", "\xCE\x93\xCE\xB5", "\xCE\xA7\xCE\xB9", "\xCE\x99\xCE\xBF",
                                     "\xCE\xA0\xCE\xB5", "\xCE\x9A\xCE\xBF\xCF\x85\xCE\xB1", "\xCE\x9F\xCF\x85\xCE\xB5"};
// Checks that the three tables have equally many entries, which keeps every index in range; it
// cannot notice entries in a different order.
static_assert(sizeof kGreek / sizeof kGreek[0] == kSyllableCount && sizeof kGreekCapital == sizeof kGreek);

// Same folding as word(). The capital applies to the first syllable alone, so 20 gives the word
// that the second Greek run types, with or without its capital.
std::string greekWord(unsigned n, bool capital) {
    n %= kSyllableCount * kSyllableCount;
    return std::string((capital ? kGreekCapital : kGreek)[n / kSyllableCount]) + kGreek[n % kSyllableCount];
}

unsigned gSeed = 12345;
// A linear congruential generator that relies on unsigned wrap-around. The low 8 bits repeat after
// short periods, so they are shifted out and 24 bits are returned.
unsigned next() { return gSeed = gSeed * 1103515245u + 12345u, (gSeed >> 8) & 0xFFFFFF; }

// Changes a plain ASCII small letter only, so an empty string or a first byte of a UTF-8 sequence
// passes through untouched.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
    return s;
}

// Every third title in Greek when `greek` is set.
void fill(Playlist* pl, bool tagsRead, bool greek = false) {
    // Each fill starts from the same seed, so the passes hold the same words and their times can
    // be compared. A Greek title draws three numbers just as a Latin one does, which keeps the
    // other rows, artists and albums in step too.
    gSeed = 12345;
    // One update spans all the appends. It is closed after the loop, so an early exit added inside
    // the loop would have to close it as well.
    pl->view->beginUpdate(pl->view->view);
    for (int i = 0; i < kRecords; ++i) {
        char path[96];
        std::snprintf(path, sizeof path, "Z:\\nowhere\\quorbel-bench\\%06d.mp3", i);
        TrackRecord* r = createTrack(path);
        // Index 0 counts, so 33 334 of the 100 000 titles are Greek.
        if (greek && i % 3 == 0)
            r->title = copyText((greekWord(next(), true) + " " + greekWord(next(), false) + " " + greekWord(next(), false)).c_str());
        else
            r->title = copyText((capitalised(word(next())) + " " + word(next()) + " " + word(next())).c_str());
        r->artist = copyText((capitalised(word(next())) + " " + capitalised(word(next()))).c_str());
        r->album = copyText((capitalised(word(next())) + " " + word(next())).c_str());
        // The text fields are filled in either case and only this mark differs, so the unread pass
        // searches the same titles while its records count as unread.
        r->tagSource = tagsRead ? kTagsFromId3v2 : kTagsUnread;
        appendTrack(pl, r, pl->generation);
    }
    pl->view->endUpdate(pl->view->view);
}

// Walks every row, which is itself a long scan; callers keep it outside the timed span.
int selectedCount(const ListView* lv) {
    int n = 0;
    for (int i = 0; i < lv->rowCount; ++i) n += (lv->rows[i].state & ROW_SELECTED) ? 1 : 0;
    return n;
}

// One key into the edit field (a character, or 8 for Backspace), until the list has repainted.
double typeKey(HWND edit, ListView* lv, wchar_t c) {
    // SendMessageW returns only when the edit field has handled the key, and UpdateWindow paints a
    // stale area at once instead of leaving WM_PAINT in the queue. Both are therefore inside the
    // measured time.
    const double t = now();
    SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
    UpdateWindow(lv->hwnd);
    return now() - t;
}

struct Run {
    const char* what;
    std::wstring keys;  // '\b' is Backspace
};

void typeAll(std::FILE* f, const char* label, HWND edit, ListView* lv, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        Figure fig;
        int most = 0;
        for (wchar_t c : run.keys) {
            // The clock has already stopped inside typeKey when the selected rows are counted. In
            // a run that ends in Backspaces the highest count and the last one differ, hence the
            // two figures.
            fig.ms.push_back(typeKey(edit, lv, c));
            most = std::max(most, selectedCount(lv));
        }
        const int last = selectedCount(lv);
        const double worst = fig.worst();
        std::fprintf(f, "%s, %s (%zu keys; rows selected: at most %d, after the last key %d): median %.2f ms, worst %.2f ms\n",
                     label, run.what, run.keys.size(), most, last, fig.median(), worst);
        // Back to an empty field.
        SetWindowTextA(edit, "");
        // Paints what clearing the field made stale now, so it is not charged to the first key of
        // the next run.
        UpdateWindow(lv->hwnd);
    }
}

// The peer: only the case-insensitive substring test over the same field of every record.
void peer(std::FILE* f, const Playlist* pl, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        Figure fig;
        // Follows what the edit field would contain after each key, so the scan looks for the same
        // text as the dialog does.
        std::wstring typed;
        for (wchar_t c : run.keys) {
            if (c == '\b') {
                // pop_back on an empty string is undefined, so a Backspace too many is ignored.
                if (!typed.empty()) typed.pop_back();
            } else {
                typed += c;
            }
            // The converted text and its terminator must fit in 64 bytes. Four Greek letters take
            // 8 bytes and the terminator one; a much longer run needs a larger buffer. The
            // conversion is done before the clock starts.
            char text[64] = "";
            WideCharToMultiByte(CP_UTF8, 0, typed.c_str(), -1, text, sizeof text, nullptr, nullptr);
            const double t = now();
            int hits = 0;
            for (const TrackRecord* r = pl->head; r; r = r->next) hits += quickFindMatches(r->title, text);
            fig.ms.push_back(now() - t);
            // Gives the sum a reader, so the scan is not dead code that an optimiser may drop.
            if (hits < 0) std::fprintf(f, "?");
        }
        const double worst = fig.worst();
        std::fprintf(f, "peer substring scan, %s: median %.2f ms, worst %.2f ms\n", run.what, fig.median(), worst);
    }
}

// Edits this thread's own key table, where the high bit 0x80 means held down. The whole table is
// read first so the other keys keep their state. It must be released again, or later keys would be
// handled as if Control were down.
void holdControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void selectAll(std::FILE* f, const char* label, ListView* lv) {
    Figure fig;
    for (int i = 0; i < 20; ++i) {
        // Each round starts from no selection, already painted, so the timed part includes
        // selecting and repainting the rows but not clearing the previous round.
        clearSelection(lv);
        UpdateWindow(lv->hwnd);
        holdControl(true);
        const double t = now();
        SendMessageA(lv->hwnd, WM_KEYDOWN, 'A', 0);
        UpdateWindow(lv->hwnd);
        fig.ms.push_back(now() - t);
        holdControl(false);
    }
    clearSelection(lv);
    UpdateWindow(lv->hwnd);
    const double worst = fig.worst();
    std::fprintf(f, "select all (ctrl+A, ReadSelID3tag on), %s: median %.2f ms, worst %.2f ms\n", label, fig.median(),
                 worst);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::FILE* f = stdout;
    settings() = Settings{};
    settings().ShowPlaylist = 1;
    settings().ReadSelID3tag = 1;
    settings().Fileonce = 0;
    // The peer scans r->title alone, so the dialog has to search titles for the two figures to be
    // comparable.
    settings().QuickFindSearchTerm = kFindTitles;
    const PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
    const std::int32_t* b = skin->listBorders;
    settings().PlaylistLeft = 0;
    settings().PlaylistTop = 0;
    // The skin's borders are added to the wanted list size on both axes, so the skin must be
    // loaded before these settings and they must be set before the window is created.
    settings().PlaylistRight = kListWidth + b[0] + b[2];
    settings().PlaylistBottom = kListHeight + b[1] + b[3];
    registerInterfaceClass();

    Playlist* pl = createPlaylist();
    PlaylistView table{};
    fillPlaylistWindowViewSlots(&table);
    // Replaces two slots after the general fill, because there is no player window here to tell
    // about titles or redraws.
    table.titleChanged = [](void*, const TrackRecord*) {};
    table.playerRedraw = [](void*) {};
    setPlaylistView(pl, &table);
    if (!createPlaylistWindow(pl)) return 1;
    ListView* lv = playlistView();
    pump();

    // Five of the 18 syllables contain an e and a title has six syllables, so about 1 - (13/18)^6,
    // or 86 %, of the titles match the last run.
    const std::vector<Run> runs = {
        {"a word letter by letter and back", L"kaze\b\b\b\b"},
        {"a word in about 1 % of the titles", L"lomi"},
        {"one letter in most titles", L"e"},
    };
    // Small letters that find the capitals the Greek titles start with.
    const std::vector<Run> greekRuns = {
        {"a Greek word letter by letter and back", L"\u03BA\u03B1\u03B6\u03B5\b\b\b\b"},
        {"a Greek word in about 1 % of the Greek titles", L"\u03BB\u03BF\u03BC\u03B9"},
    };

    double t = now();
    fill(pl, true);
    std::fprintf(f, "%d records, list %dx%d, row height %u\n", kRecords, lv->clientRect.right, lv->clientRect.bottom,
                 lv->rowHeight);
    std::fprintf(f, "append with tags read: %.1f ms\n", now() - t);
    UpdateWindow(lv->hwnd);
    toggleQuickFind();
    // The field exists only once toggleQuickFind has opened the dialog; the pump below then clears
    // what opening it queued before any key is timed.
    HWND edit = GetDlgItem(quickFindWindow(), IDC_FIND_TEXT);
    if (!edit) return 2;
    pump();
    typeAll(f, "quick find, tags read", edit, lv, runs);
    peer(f, pl, runs);
    selectAll(f, "tags read", lv);

    // Every other row selected, then removed in one pass.
    for (int i = 0; i < lv->rowCount; i += 2) lv->rows[i].state |= ROW_SELECTED;
    // The clock starts after the marking, so only the removal and the repaint are measured.
    // Indexes 0, 2, 4 and so on are marked, which leaves 50 000 of 100 000 rows.
    t = now();
    removeSelectedTracks();
    UpdateWindow(lv->hwnd);
    std::fprintf(f, "removeSelectedTracks, every other row of %d: %.1f ms (%d rows left)\n", kRecords, now() - t,
                 lv->rowCount);

    // The removal halved the list, so it is emptied and filled again to give the next pass the
    // full record count.
    clearPlaylist(pl);
    fill(pl, false);
    UpdateWindow(lv->hwnd);
    typeAll(f, "quick find, tags never read (files absent)", edit, lv, runs);
    selectAll(f, "tags never read (files absent)", lv);

    clearPlaylist(pl);
    fill(pl, true, true);
    UpdateWindow(lv->hwnd);
    typeAll(f, "quick find, a third of the titles Greek", edit, lv, greekRuns);
    // The Latin keys again, over a list whose other two thirds have the same titles as in the
    // first pass.
    typeAll(f, "quick find, a third of the titles Greek", edit, lv, runs);
    peer(f, pl, greekRuns);

    // Taken down from the outside in: the dialog, the window, the view table, the playlist, and
    // last the skin the window was created with.
    closeQuickFind();
    destroyPlaylistWindow();
    setPlaylistView(pl, nullptr);
    destroyPlaylist(pl);
    releaseBuiltInPlaylistSkin();
    std::fflush(f);
    return 0;
}
