// The tag editor. The hook sees every message the thread takes, so a press anywhere
// outside the editor (the genre list's own drop-down excepted) commits before the press
// itself is handled; Enter and Tab commit, Escape undoes. Closing removes the hook,
// forgets the editor and only then destroys it, so the focus-loss notice the destruction
// sends finds no editor.
#include "playlist_window/tag_editor_win.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/win_handle.h"
#include "playlist/tag_commands.h"
#include "playlist_window/context_menus_win.h"
#include "playlist_window/interface_window_win.h"
#include "tags/tag_dispatch.h"
#include "tags/tag_edit.h"

namespace quorbel {

namespace {

constexpr char kStatusIndicator[] = "status";
constexpr int kClassNameChars = 64;

// One editor exists at a time, and a null editor handle is what the rest of the code takes as none
// open. The host is borrowed, so it must stay valid until another host or null is set.
struct EditorState {
    const TagEditorHost* host = nullptr;
    HWND editor = nullptr;  // tagEditor
    int column = -1;        // editColumn
    // 1 while openEditor creates and fills the control. Setting the first text raises EN_CHANGE,
    // and without this flag the clicked track's value would at once be applied to every selected
    // record.
    int setup = 0;          // editSetup
    UniqueHook hook;        // editorHook
    TagEditUndo undo;
};
EditorState gEditor;

// Starts at -1 to get the first selected row and stops at a negative one. The selection is read
// afresh on each call, so rows that startTagEdit deselected no longer take part. Needs a host.
std::vector<TrackRecord*> selectedRecords() {
    std::vector<TrackRecord*> out;
    const TagEditorHost* h = gEditor.host;
    for (int row = h->nextSelected(h->list, -1); row >= 0; row = h->nextSelected(h->list, row))
        if (TrackRecord* r = h->recordAt(h->list, row)) out.push_back(r);
    return out;
}

// Status texts while tags are written: the file's name, then nothing.
void showTagging(void* hostWindow, TrackRecord* r) {
    char text[kFullPathBytes + 16];
    std::snprintf(text, sizeof text, "Tagging \"%s\"", r->fileName);
    setIndicatorText(kStatusIndicator, text);
    // The tag work runs without returning to the message loop, so a pending repaint is carried out
    // here; otherwise the text could not appear until the work was over.
    UpdateWindow(static_cast<HWND>(hostWindow));
}

// Holds the wait cursor for a scope and clears the status text at its end, on early returns too.
// It cannot be copied, so the clearing happens once.
class WaitCursor {
  public:
    WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
    ~WaitCursor() {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        setIndicatorText(kStatusIndicator, nullptr);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A failed class query leaves the buffer empty, which matches no name asked for here.
bool isClass(HWND window, const char* name) {
    char cls[kClassNameChars + 1] = "";
    GetClassNameA(window, cls, sizeof cls);
    return lstrcmpiA(cls, name) == 0;
}

// Presses on a window's frame count as well as those inside it, so using a title bar or scroll bar
// also ends the edit.
bool isButtonPress(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

// The column is tested first because the message has a meaning only for a combo box. While the
// list is down, Enter, Tab and Escape are left to the combo box.
bool listDropped() {
    return gEditor.column == kColumnGenre && SendMessageA(gEditor.editor, CB_GETDROPPEDSTATE, 0, 0);
}

LRESULT CALLBACK editorHook(int code, WPARAM wParam, LPARAM lParam) {
    // A message that is only peeked at stays in the queue and passes here again, so acting on
    // removal alone handles it once.
    if (code == HC_ACTION && wParam == PM_REMOVE && gEditor.editor) {
        MSG* m = reinterpret_cast<MSG*>(lParam);
        bool inEditor = m->hwnd == gEditor.editor || IsChild(gEditor.editor, m->hwnd);
        if (isButtonPress(m->message) && m->hwnd != gEditor.editor && !isClass(m->hwnd, "ComboLBox")) {
            // The message is left unchanged, so the press still reaches its window after the
            // commit.
            commitTagEdit();
        } else if (m->message == WM_KEYDOWN && inEditor && !listDropped()) {
            if (m->wParam == VK_RETURN || m->wParam == VK_TAB) {
                m->message = WM_NULL;  // the edit box would only beep
                commitTagEdit();
            } else if (m->wParam == VK_ESCAPE) {
                m->message = WM_NULL;
                cancelTagEdit();
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hook off, editor forgotten, then destroyed.
void closeEditor() {
    gEditor.hook.reset();
    HWND editor = gEditor.editor;
    gEditor.editor = nullptr;
    gEditor.column = -1;
    if (editor) DestroyWindow(editor);
}

void reportUnwritten(const TrackRecord* r) {
    char text[kFullPathBytes + 200];
    std::snprintf(text, sizeof text,
                  "The tag of \"%s\" could not be written: the file may be open in another program or "
                  "read-only.\n\nThe change is kept and written the next time tags are written.",
                  r->fileName);
    contextMenuUi().messageBox(gEditor.host->window, text, kCannotUpdateCaption, MB_OK | MB_ICONWARNING);
}

void applyText() {
    int length = GetWindowTextLengthA(gEditor.editor);
    // One character more than the length, for the zero that GetWindowTextA writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(gEditor.editor, text.data(), length + 1);
    // For a Unicode window asked through the ANSI call, the reported length may exceed the real
    // one, so the string is cut at its zero.
    text.resize(std::strlen(text.c_str()));
    // Each keystroke changes the selected records in memory only; the files are written at commit.
    for (TrackRecord* r : selectedRecords()) applyEditText(r, gEditor.column, text.c_str(), gEditor.undo);
}

void applyGenre() {
    LRESULT item = SendMessageA(gEditor.editor, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) return;
    // The list is sorted, so an item's position is not its genre number; fillGenreList stored that
    // number as the item's data.
    auto genre = static_cast<int>(SendMessageA(gEditor.editor, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    for (TrackRecord* r : selectedRecords()) applyEditGenre(r, genre);
}

void fillGenreList(HWND combo, const TrackRecord* r) {
    for (int i = 0; i < kGenreCount; ++i) {
        LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GenreTable[i]));
        // CB_ADDSTRING returns the place the sorted list gave the string, which holds until the
        // next insertion, so the number is attached right away.
        if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    // A genre number outside the table leaves the list with nothing chosen.
    if (r->genre >= kGenreCount) return;
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(GenreTable[r->genre]));
    if (at >= 0) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void openEditor(int row, int column, const TrackRecord* clicked) {
    const TagEditorHost* h = gEditor.host;
    RECT cell = h->cellRect(h->list, row, column);
    InflateRect(&cell, kEditorMargin, kEditorMargin);
    bool genre = column == kColumnGenre;
    int height = cell.bottom - cell.top;
    // A drop-down combo box counts its opened list in the window height, so a cell's height alone
    // would leave no room for the genres.
    if (genre) height *= kGenreListRows;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER;
    if (genre)
        style |= CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL;
    else
        style |= ES_AUTOHSCROLL | (editDigitsOnly(column) ? ES_NUMBER : 0);
    gEditor.setup = 1;
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(genre ? kTagGenreListId : kTagEditBoxId));
    // The edit box is a Unicode window: its limit then counts characters, where an ANSI
    // one counts bytes (ten Japanese characters for an ID3v1 field). Its text still comes
    // and goes through the ANSI calls, in the process code page.
    HWND editor = genre ? CreateWindowExA(0, "COMBOBOX", "", style, cell.left, cell.top, cell.right - cell.left,
                                          height, h->window, id, GetModuleHandleA(nullptr), nullptr)
                        : CreateWindowExW(0, L"EDIT", L"", style, cell.left, cell.top, cell.right - cell.left,
                                          height, h->window, id, GetModuleHandleW(nullptr), nullptr);
    if (!editor) {
        gEditor.setup = 0;
        return;
    }
    gEditor.editor = editor;
    gEditor.column = column;
    gEditor.undo.clear();
    // Saved before any change can arrive, for every selected record, since an edit reaches them
    // all and Escape must restore them all.
    for (TrackRecord* r : selectedRecords()) gEditor.undo.save(r, column);
    SetWindowPos(editor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(editor, SW_SHOW);
    SetFocus(editor);
    if (HFONT font = h->font(h->list)) SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    gEditor.hook.reset(SetWindowsHookExA(WH_GETMESSAGE, editorHook, nullptr, GetCurrentThreadId()));
    if (genre) {
        fillGenreList(editor, clicked);
    } else {
        SetWindowTextA(editor, editInitialText(clicked, column).c_str());
        // 0 lifts the edit box's own default of 30000 characters: with ID3v2 nothing is cut.
        int limit = editTextLimit(column, settings().SuportID3v2 != 0);
        // The limit holds for typing and pasting only; a longer text already set stays whole.
        SendMessageA(editor, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    }
    gEditor.setup = 0;
}

}  // namespace

// Null closes an open editor without writing or undoing its edit, so a caller that wants it
// written commits first. The closing comes before the host is forgotten.
void setTagEditorHost(const TagEditorHost* host) {
    if (!host) closeEditor();
    gEditor.host = host;
}

bool tagEditorOpen() {
    return gEditor.editor != nullptr;
}
HWND tagEditorWindow() {
    return gEditor.editor;
}
int tagEditorColumn() {
    return gEditor.column;
}

void startTagEdit(int row, int column) {
    const TagEditorHost* h = gEditor.host;
    if (!h || (!isTagColumn(column) && column != kColumnLength)) return;
    TrackRecord* clicked = h->recordAt(h->list, row);
    if (!clicked) return;
    // A file of a type whose tags are read only (WAV) is refused as a read-only file is.
    auto writable = [](const TrackRecord* r) { return checkFileAccess(r) == kAccessReadWrite && !tagsReadOnly(r); };
    if (!writable(clicked)) {
        contextMenuUi().messageBox(nullptr, kCannotUpdateText, kCannotUpdateCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // The selection, each record read; a title is only ever edited on one track, and
    // files that cannot be written drop out.
    int others = 0;
    for (int r = h->nextSelected(h->list, -1); r >= 0; r = h->nextSelected(h->list, r)) {
        TrackRecord* record = h->recordAt(h->list, r);
        if (!record) continue;
        // A dirty record keeps its unwritten edits: reading it again would lose them.
        if (!record->tagDirty) readTrackTags(record);
        if (r == row) continue;
        ++others;
        // With rows 2, 5 and 7 selected and a title clicked in row 5, rows 2 and 7 are deselected
        // and only row 5 is edited. Deselecting the current row does not disturb the walk, which
        // goes on from its number.
        if (column == kColumnTitle || !writable(record)) h->deselect(h->list, r);
    }
    // Several tracks are numbered in one go, without an editor; a single track gets the edit box.
    if (column == kColumnTrackNum && others > 0) {
        std::vector<TrackRecord*> records = selectedRecords();
        WaitCursor wait;
        numberTracks(records.data(), static_cast<int>(records.size()), showTagging, h->window);
        return;
    }
    // Length is worked out, not typed, so this column returns here even for one track.
    if (column == kColumnLength) {
        std::vector<TrackRecord*> records = selectedRecords();
        WaitCursor wait;
        workOutLengths(records.data(), static_cast<int>(records.size()), showTagging, h->window);
        return;
    }
    openEditor(row, column, clicked);
}

// The records already hold the edit, so nothing is read from the control. Closing first makes a
// later call, such as from the posted end-edit message, return at once.
void commitTagEdit() {
    if (!gEditor.editor) return;
    closeEditor();
    gEditor.undo.clear();
    TrackRecord* failed = nullptr;
    {
        // The inner scope ends the wait cursor before the message box opens.
        WaitCursor wait;
        failed = writeDirtyTracks(gEditor.host->playlist, showTagging, gEditor.host->window);
    }
    if (failed) reportUnwritten(failed);
}

void cancelTagEdit() {
    if (!gEditor.editor) return;
    closeEditor();
    struct Listed {
        // A track may have left the playlist since its values were saved. Only addresses are
        // compared, so a record that is gone is never read.
        static bool check(void* playlist, const TrackRecord* r) {
            for (const TrackRecord* p = static_cast<Playlist*>(playlist)->head; p; p = p->next)
                if (p == r) return true;
            return false;
        }
    };
    gEditor.undo.restoreAll(Listed::check, gEditor.host->playlist);
}

// False means the command came from another control and is still the caller's to handle.
bool onTagEditorCommand(WPARAM wParam, LPARAM lParam) {
    if (!gEditor.editor || reinterpret_cast<HWND>(lParam) != gEditor.editor) return false;
    int id = LOWORD(wParam), code = HIWORD(wParam);
    // Posted, not committed here, so the control is not destroyed inside its own notification.
    if (id == kTagEditBoxId && code == EN_KILLFOCUS)
        PostMessageA(gEditor.host->window, gEditor.host->endEditMessage, 0, 0);
    if (id == kTagEditBoxId && code == EN_CHANGE && !gEditor.setup) applyText();
    if (id == kTagGenreListId && code == CBN_KILLFOCUS)
        PostMessageA(gEditor.host->window, gEditor.host->endEditMessage, 0, 0);
    if (id == kTagGenreListId && code == CBN_SELCHANGE && !gEditor.setup) applyGenre();
    return true;
}

}  // namespace quorbel
