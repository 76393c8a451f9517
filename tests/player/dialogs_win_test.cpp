// The player's dialogs in process under Wine, with the real player window and engine: the
// about box driven from a second thread while it runs modally, the open-URL dialog, the
// modeless options dialog, the file types written through a private classes root, and
// the shortcuts read back through the shell link interface.
#include "player_support_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "base/modeless_dialogs_win.h"
#include "engine/mixer_volume.h"
#include "engine/shell_registration.h"
#include "player/dialogs_win.h"
#include "player/skin_list.h"
#include "resources/resource_ids.h"

namespace quorbel::test {
namespace {

// Windows gives its standard dialog boxes this class name. Searching by class as well as caption
// keeps waitForDialog from matching some other window that happens to have the same title.
constexpr char kDialogClass[] = "#32770";

// What the dialogs showed instead of message boxes.
struct Shown {
    // Copies, because recordMessage gets bare pointers and the tests read the texts long after the
    // call that showed them has returned.
    std::string text, caption;
    UINT icon;
};
// At namespace scope because the message hook is a plain function with no context argument. Each
// DialogTest starts by clearing it; a test that triggers several messages must clear it between
// them if it expects an exact count.
std::vector<Shown> gShown;
void recordMessage(HWND, const char* text, const char* caption, UINT icon) { gShown.push_back({text, caption, icon}); }

std::vector<HWND> gJoined, gLeft;
void joined(HWND d) { gJoined.push_back(d); }
void left(HWND d) { gLeft.push_back(d); }
constexpr ModelessDialogHooks kRecordingHooks = {.join = joined, .leave = left};

// The length comes from SizeofResource, so the bytes need no terminating zero and are compared
// exactly, line ends included. A missing resource gives an empty string.
std::string textResource(int id) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), QUORBEL_TEXT_RESOURCE_TYPE);
    if (!found) return "";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
    return std::string(bytes, SizeofResource(self, found));
}

// Also called from driver threads: SendMessageA then waits until the dialog's own thread has
// answered, so a text set by an earlier sent click is already in place. The buffer has one
// character more than the text for the terminating zero, which the final resize drops again.
std::string windowText(HWND w) {
    const LRESULT n = SendMessageA(w, WM_GETTEXTLENGTH, 0, 0);
    std::string text(std::size_t(n) + 1, '\0');
    SendMessageA(w, WM_GETTEXT, WPARAM(n + 1), LPARAM(text.data()));
    text.resize(std::size_t(n));
    return text;
}

// A dialog another thread runs: waits for it by caption until it shows, which is after its
// initialisation.
HWND waitForDialog(const char* caption, DWORD guardMs = 10000) {
    // The guard adds up only the sleeps: 10000 ms in steps of 10 gives 1000 looks at the window
    // list before nullptr is returned.
    for (DWORD waited = 0; waited < guardMs; waited += 10) {
        HWND d = FindWindowA(kDialogClass, caption);
        if (d && IsWindowVisible(d)) return d;
        Sleep(10);
    }
    return nullptr;
}

// Everything the process writes under HKEY_CLASSES_ROOT goes to a private key while this
// lives, the engine thread's writes included; it outlives the engine.
struct PrivateClassesRoot {
    // The process id keeps two test programs running at once out of each other's keys. The delete
    // in the constructor clears what an aborted process with the same id may have left.
    std::string path = "Software\\QuorbelDialogTest-" + std::to_string(GetCurrentProcessId());
    HKEY key = nullptr;
    PrivateClassesRoot() {
        RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The override holds for the whole process, not just this thread, which is why writes made
        // on the engine's thread land in the private key too.
        EXPECT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS);
    }
    ~PrivateClassesRoot() {
        // Null puts the real classes root back. This comes before the key is closed and its tree
        // deleted, so HKEY_CLASSES_ROOT does not point at a key that is going away.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    }
};

bool keyExists(const char* path) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}
// "<none>" when the value is missing; the stored size must include the terminating zero.
std::string classValue(const char* path, const char* name = nullptr) {
    char value[1024] = "";
    // One byte is held back so that the zero-filled buffer still ends in a zero when the stored
    // value has none.
    DWORD size = sizeof value - 1, type = 0;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
    LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return "<none>";
    // The registry returns the size as it was stored: "old" written with its terminator has size 4
    // and value[3] is zero. Size 0 is tested first, since size - 1 would wrap around.
    if (size == 0 || value[size - 1] != '\0') return "<no terminator>";
    return value;
}
// A null name sets the key's default value. RegCreateKeyExA makes the missing parent keys as well,
// so a deep path needs one call. The extra byte stores the terminating zero that classValue
// insists on.
void setClassValue(const char* path, const char* name, const char* text) {
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
    RegCloseKey(k);
}

// The player window, its engine with the built-in modules and a playlist of three fixture
// tracks, as start-up leaves them; messages recorded, the trace written.
class DialogTest : public ::testing::Test {
public:
    // The members are complete before this body runs, so the classes root is already redirected
    // and the player window exists. The recording functions are installed before the engine and
    // the playlist, so no message can reach a real message box and block the test.
    DialogTest() {
        gShown.clear();
        gJoined.clear();
        gLeft.clear();
        setDialogMessageFunction(recordMessage);
        setModelessDialogHooks(&kRecordingHooks);
        engine = createEngineWith(player.hwnd, builtInModules());
        playerWindow().engine = engine;
        playlist = createPlaylist();
        connectPlaylistEngine(playlist, engine);
        setPlaylistView(playlist, &kPlayerView);
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            addFile(playlist, (fixtures() + "\\player\\" + name).c_str(), nullptr);
        playerWindow().playlist = playlist;
        settle(player.hwnd);
    }
    // The options dialog goes first, while the engine, the playlist and the recording hooks still
    // exist. playerWindow() is process-wide state, so its pointers are cleared before the objects
    // behind them are destroyed.
    ~DialogTest() override {
        if (HWND d = playerWindow().optionsDialog) DestroyWindow(d);
        playerWindow().engine = nullptr;
        destroyEngine(engine);
        playerWindow().playlist = nullptr;
        connectPlaylistEngine(playlist, nullptr);
        destroyPlaylist(playlist);
        setDialogMessageFunction(nullptr);
        setModelessDialogHooks(nullptr);
    }
    // Reads the whole trace again on each call, so the result grows during a test. A test that
    // wants only the commands of one step notes the count before it and drops that many from the
    // front.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const std::string& l : lines(readText(prepared.trace)))
            if (l.rfind("cmd ", 0) == 0) out.push_back(l);
        return out;
    }
    // Follows the list's own links from the head, so this is the list order.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (TrackRecord* t = playlist->head; t; t = t->next) out.push_back(t->path);
        return out;
    }
    // Opens the options dialog and waits for the engine's three output names.
    HWND openOptions() {
        HWND d = showOptionsDialog(player.hwnd);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_NE(d, nullptr);
        // The names arrive as messages for this thread, so it has to dispatch messages while it
        // waits. A test that needs the list still empty calls showOptionsDialog directly instead.
        quorbel::testing::pumpUntil([](const MSG& m) { DispatchMessageA(&m); },
                                    [d] { return SendDlgItemMessageA(d, IDC_OPT_OUTPUTS, LB_GETCOUNT, 0, 0) >= 3; },
                                    10000);
        return d;
    }
    PrivateClassesRoot classes;  // first made, last gone
    Prepared prepared;
    Backdrop backdrop;
    PlayerUnderTest player;
    // Raw pointers that the destructor's body releases. The body runs before any member is
    // destroyed, so the engine ends while the player window and the private classes root are still
    // there.
    EngineHandle* engine = nullptr;
    Playlist* playlist = nullptr;
};

// ---- about --------------------------------------------------------------------------

// Every y the icon can be given: the angle's whole course from its start at 20.0, for
// every speed the arrows can set on the way (steps of 0.01 from 0.1 down).
std::set<int> iconYs() {
    std::set<int> ys;
    for (int hundredths = 0; hundredths <= 10; ++hundredths) {
        double angle = 20.0;
        // At the slowest speed that moves, 0.01, one pass from 0.9 to 5.4 takes about 450 steps,
        // so 4000 cover it several times. That pass visits every hundredth on the way, which also
        // covers positions reached when the speed changes in mid-course.
        for (int i = 0; i < 4000; ++i) {
            // The position lies between 10 (cosine -1) and 270 (cosine 1). At the start, cos(20.0)
            // is about 0.408, the product about -53.05, truncated to -53, which gives y = 193.
            ys.insert(140 - int(std::cos(angle) * -130.0));
            angle += hundredths / 100.0;
            // The start value 20.0 is above the limit, so it is used once and the next angle is
            // 0.9, even at speed 0. The jump from 5.4 back to 0.9 hardly shows, as the cosines are
            // close: y is about 222 before it and 220 after it.
            if (angle > 5.4) angle = 0.9;
        }
    }
    return ys;
}

// Icon 110 as a 32 x 32 icon control draws it over the dialog's face colour.
Image iconOverFace() {
    Image out;
    out.width = out.height = 32;
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down, so the first pixel in memory is
    // the top left one.
    info.bmiHeader = {sizeof info.bmiHeader, 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, dib);
    RECT all{0, 0, 32, 32};
    FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
    HICON icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_QUORBEL), IMAGE_ICON, 32, 32, 0));
    DrawIconEx(mem, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    // GDI may hold drawing calls back in a batch. They have to be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    // The pixels are copied out here because the memory belongs to the bitmap and goes with
    // DeleteObject below.
    out.px.assign(static_cast<std::uint32_t*>(bits), static_cast<std::uint32_t*>(bits) + 32 * 32);
    // Only the colour counts: drawing an icon can leave alpha values in the top byte, which would
    // spoil an exact comparison.
    for (auto& p : out.px) p &= 0xFFFFFF;
    DestroyIcon(icon);
    // The bitmap has to leave the device context before it is deleted, so the old one is selected
    // back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    ReleaseDC(nullptr, screen);
    return out;
}

// Converts from screen to client coordinates, the ones iconYs computes in, so it does not matter
// where on the screen the dialog opened.
POINT iconAt(HWND dialog) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, IDC_ABOUT_ICON), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return p;
}

// One press of an arrow of the up-down control, as the mouse gives it.
void pressArrow(HWND dialog, bool upper) {
    HWND spin = GetDlgItem(dialog, IDC_ABOUT_SPEED);
    RECT r;
    GetClientRect(spin, &r);
    // Each arrow takes half the control's height, and the press goes to the middle of its half:
    // with a height of 20, y is 5 for the upper arrow and 15 for the lower one.
    const LPARAM at = MAKELPARAM(r.right / 2, upper ? r.bottom / 4 : r.bottom * 3 / 4);
    PostMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(spin, WM_LBUTTONUP, 0, at);
    // The clicks are only posted, so the dialog's thread needs a moment to handle them before the
    // caller reads the speed or presses again.
    Sleep(60);
}

// The box runs modally on the test's thread, so a second thread has to operate it. That thread
// only collects what it sees in "seen"; the checks wait until it has been joined, when nothing
// writes there any more.
TEST_F(DialogTest, AboutBoxShowsItsTextsAnimatesAndTheUpperArrowStopsIt) {
    std::atomic<bool> done{false};
    struct Seen {
        // The owner starts as a value that is not null, so that a null found later proves the
        // question was asked. The speeds start at -1 for the same reason, as 0 is one of the
        // expected answers.
        HWND dialog = nullptr, owner = reinterpret_cast<HWND>(1);
        LONG_PTR exStyle = 0;
        std::string texts[3];
        std::vector<POINT> moving, stopped, restarted;
        std::vector<Image> strips;
        Image icon;
        int speedAfterOne = -1, speedAtZero = -1;
    } seen;
    std::thread driver([&] {
        HWND d = waitForDialog("About Quorbel 220");
        seen.dialog = d;
        if (d) {
            seen.owner = GetWindow(d, GW_OWNER);
            seen.exStyle = GetWindowLongPtrA(d, GWL_EXSTYLE);
            seen.texts[0] = windowText(GetDlgItem(d, IDC_ABOUT_TEXT));
            // Sent, not posted: the call returns after the dialog has handled the click, so the
            // new text can be read at once.
            SendMessageA(GetDlgItem(d, IDC_ABOUT_SHOW_KEYS), BM_CLICK, 0, 0);
            seen.texts[1] = windowText(GetDlgItem(d, IDC_ABOUT_TEXT));
            SendMessageA(GetDlgItem(d, IDC_ABOUT_SHOW_HISTORY), BM_CLICK, 0, 0);
            seen.texts[2] = windowText(GetDlgItem(d, IDC_ABOUT_TEXT));
            RECT strip;  // the left edge the icon swings along, in screen coordinates
            GetWindowRect(d, &strip);
            POINT origin{0, 0};
            ClientToScreen(d, &origin);
            // The icon control stands at x = 9 and is 32 pixels wide, hence 9 to 41. The strip
            // runs down to the window's lower edge so that it holds the icon at every height.
            strip = {origin.x + 9, origin.y, origin.x + 41, strip.bottom};
            for (int i = 0; i < 10; ++i, Sleep(100)) {
                seen.moving.push_back(iconAt(d));
                seen.strips.push_back(grabScreen(strip));
            }
            pressArrow(d, true);
            seen.speedAfterOne = aboutAnimation().speedHundredths;
            // The first press took the speed from 10 to 9; these nine take it to 0.
            for (int i = 1; i < 10; ++i) pressArrow(d, true);
            seen.speedAtZero = aboutAnimation().speedHundredths;
            pressArrow(d, true);  // never below 0
            Sleep(100);
            for (int i = 0; i < 2; ++i, Sleep(300)) seen.stopped.push_back(iconAt(d));
            // Taken while the speed is 0, so the icon cannot move between asking for its rectangle
            // and copying the screen.
            RECT at;
            GetWindowRect(GetDlgItem(d, IDC_ABOUT_ICON), &at);
            seen.icon = grabScreen(at);
            // Each press of the lower arrow adds one hundredth, so the icon starts again at 0.05
            // per step.
            for (int i = 0; i < 5; ++i) pressArrow(d, false);
            for (int i = 0; i < 10; ++i, Sleep(100)) seen.restarted.push_back(iconAt(d));
            PostMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
        }
        done = true;
    });
    showAboutDialog();  // returns once "Close" ended it
    driver.join();
    ASSERT_TRUE(done);
    ASSERT_NE(seen.dialog, nullptr);
    EXPECT_EQ(seen.owner, nullptr) << "no owner window";
    EXPECT_TRUE(seen.exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(seen.texts[0], textResource(IDT_ABOUT_CREDITS));
    EXPECT_EQ(seen.texts[1], textResource(IDT_ABOUT_KEYS));
    EXPECT_EQ(seen.texts[2], textResource(IDT_ABOUT_HISTORY));
    EXPECT_NE(seen.texts[0].find("\r\n"), std::string::npos);
    const std::set<int> ys = iconYs();
    auto distinct = [](const std::vector<POINT>& ps) {
        std::set<std::pair<long, long>> s;
        for (POINT p : ps) s.insert({p.x, p.y});
        return s.size();
    };
    for (POINT p : seen.moving) {
        EXPECT_EQ(p.x, 9);
        EXPECT_TRUE(ys.count(int(p.y))) << p.y;
    }
    EXPECT_GT(distinct(seen.moving), 2u) << "the icon swings";
    EXPECT_EQ(seen.speedAfterOne, 9) << "the upper arrow slows the icon down";
    EXPECT_EQ(seen.speedAtZero, 0);
    EXPECT_EQ(aboutAnimation().speedHundredths, 5) << "ten up, one more refused at 0, five down";
    ASSERT_EQ(seen.stopped.size(), 2u);
    EXPECT_EQ(seen.stopped[0].y, seen.stopped[1].y) << "speed 0 stops the icon";
    EXPECT_GT(distinct(seen.restarted), 2u) << "the lower arrow starts it again";
    // Equal pictures collapse into one entry, so a size above 1 means that the drawn image changed
    // and not only the control's reported position.
    std::set<std::vector<std::uint32_t>> strips;
    for (const Image& i : seen.strips) strips.insert(i.px);
    EXPECT_GT(strips.size(), 1u) << "the screen shows the icon moving";
    const Image want = iconOverFace();
    // Guards the comparison below: if the icon failed to load, the expected picture would be the
    // bare face colour, and an empty control would match it.
    EXPECT_GT(std::set<std::uint32_t>(want.px.begin(), want.px.end()).size(), 10u) << "the icon has a picture";
    EXPECT_EQ(seen.icon.px, want.px) << "icon 110 over the dialog's face";
    EXPECT_EQ(FindWindowA(kDialogClass, "About Quorbel 220"), nullptr);
}

// ---- open URL -----------------------------------------------------------------------

// Runs the open-URL dialog with text typed into its field and one of its buttons.
struct UrlRun {
    HWND owner = nullptr;
    // Stays false when the dialog did not show within the guard time. Callers assert it first,
    // since the other results mean nothing without it.
    bool found = false;
};
UrlRun runOpenUrl(HWND player, const std::string& text, int button) {
    UrlRun run;
    // The thread holds references to this function's locals, which is sound only because it is
    // joined before the function returns.
    std::thread driver([&] {
        HWND d = waitForDialog("Open URL");
        run.found = d != nullptr;
        if (!d) return;
        run.owner = GetWindow(d, GW_OWNER);
        SendMessageA(GetDlgItem(d, IDC_URL_FIELD), WM_SETTEXT, 0, LPARAM(text.c_str()));
        // Button 0 stands for no button: the window is closed as its title bar would do it.
        if (button == 0) PostMessageA(d, WM_CLOSE, 0, 0);
        else PostMessageA(GetDlgItem(d, button), BM_CLICK, 0, 0);
    });
    showOpenUrlDialog(player);
    driver.join();
    return run;
}

TEST_F(DialogTest, OpenUrlReplacesThePlaylistWithTheStreamAndPlaysIt) {
    // A loopback address, so the test depends on no outside host. What counts is the playlist and
    // the commands sent, not whether the stream opens.
    const std::string url = "http://127.0.0.1:9/stream.mp3";
    const std::vector<std::string> before = paths();
    ASSERT_EQ(before.size(), 3u);
    UrlRun run = runOpenUrl(player.hwnd, url, IDOK);
    ASSERT_TRUE(run.found);
    EXPECT_EQ(run.owner, player.hwnd);
    EXPECT_EQ(paths(), std::vector<std::string>{url});
    ASSERT_NE(playlist->active, nullptr);
    EXPECT_EQ(std::string(playlist->active->path), url);
    // Compared with the complete trace, so this also shows that adding the three fixture tracks
    // sent the engine no command.
    const std::vector<std::string> want = {"cmd ENGCMD_STOP 0 0", "cmd ENGCMD_OPEN " + url + " 0", "cmd ENGCMD_PLAY 0 0"};
    std::vector<std::string> got = commands();
    EXPECT_EQ(got, want);
}

TEST_F(DialogTest, OpenUrlLeavesThePlaylistWhenNothingIsOpened) {
    struct Row {
        const char* name;
        std::string text;
        int button;  // 0: the window closed
    } rows[] = {
        {"Cancel", "http://127.0.0.1:9/a.mp3", IDCANCEL},
        {"closed", "http://127.0.0.1:9/a.mp3", 0},
        {"empty field", "", IDOK},
        {"a text addFile would not take", "nothing here", IDOK},
    };
    const std::vector<std::string> before = paths();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(runOpenUrl(player.hwnd, r.text, r.button).found);
        EXPECT_EQ(paths(), before);
        // The trace is not reset between rows, so a command sent by one row would make the later
        // rows fail as well.
        EXPECT_TRUE(commands().empty());
    }
}

TEST_F(DialogTest, OpenUrlReadsAtMost259Characters) {
    std::string url = "http://127.0.0.1:9/";
    // 19 characters of address, 277 times "a" and 4 of extension make 300. The first 259, one less
    // than MAX_PATH, are the address and 240 times "a"; the extension is cut off, and the text is
    // still taken as a URL.
    url += std::string(300 - url.size() - 4, 'a') + ".mp3";
    ASSERT_EQ(url.size(), 300u);
    ASSERT_TRUE(runOpenUrl(player.hwnd, url, IDOK).found);
    EXPECT_EQ(paths(), std::vector<std::string>{url.substr(0, 259)});
}

// ---- options ------------------------------------------------------------------------

struct BoxRow {
    // Pairs a check box with the setting it stands for. The pointer to member lets one loop
    // compare or flip all the boxes on whichever Settings object it is given.
    int id;
    int Settings::*setting;
};
constexpr BoxRow kBoxes[] = {
    {1018, &Settings::Ontop},         {1029, &Settings::Autoexit},          {1035, &Settings::RotateIcon},
    {1036, &Settings::Scrolltitle},   {1038, &Settings::Fileonce},          {1044, &Settings::Autoplay},
    {1046, &Settings::AllowMultipleInstances}, {1031, &Settings::Remaining}, {1045, &Settings::TaskBar},
    {1032, &Settings::ReadID3tag},    {1040, &Settings::ReadSelID3tag},     {1041, &Settings::SuportID3v2},
    {1048, &Settings::PreferNativeOGGtags}, {1043, &Settings::BackgroundReadID3}, {1047, &Settings::WorkOutTrackLengths},
    {1034, &Settings::Easymove},      {1030, &Settings::Rememberpls},       {1037, &Settings::rememberLastPlayed},
};

// Neighbours in the table get opposite values, so a box tied to the setting next to its own is
// noticed. Starting with 1 sets Ontop to 1, Autoexit to 0 and RotateIcon to 1; starting with 0
// gives the exact reverse, so two runs show every box both ways.
void alternate(Settings& s, int first) {
    int v = first;
    for (const BoxRow& b : kBoxes) s.*b.setting = v, v = !v;
}

// Combo boxes and list boxes need different messages for the same question. Neither message takes
// a buffer size, so the entries must fit into 128 characters.
std::string listText(HWND d, int id, int index, bool combo) {
    char text[128] = "";
    SendDlgItemMessageA(d, id, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(index), LPARAM(text));
    return text;
}

TEST_F(DialogTest, OptionsShowTheSettingsInOneDialogOnly) {
    Settings& s = settings();
    alternate(s, 1);
    s.DelayTime = 3;
    s.RememberSkins = 7;
    s.Mode = kMixerWave;
    s.Outputmode = 1;
    std::strcpy(skinSelection().skinPath, "C:\\skins\\blue\\skin.ini");
    HWND d = openOptions();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(showOptionsDialog(player.hwnd), d) << "a second Options brings the first to the front";
    int dialogs = 0;
    // The callback can capture nothing, so the counter travels through the LPARAM. It returns TRUE
    // after a match too, otherwise a second options dialog would not be counted.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM n) {
        char caption[64] = "";
        GetWindowTextA(w, caption, sizeof caption);
        if (std::string(caption) == "Quorbel Options") ++*reinterpret_cast<int*>(n);
        return TRUE;
    }, LPARAM(&dialogs));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(GetWindow(d, GW_OWNER), player.hwnd);
    EXPECT_EQ(playerWindow().optionsDialog, d);
    EXPECT_EQ(gJoined, std::vector<HWND>{d}) << "in the main loop's list of modeless dialogs";
    for (const BoxRow& b : kBoxes) {
        SCOPED_TRACE(b.id);
        EXPECT_EQ(IsDlgButtonChecked(d, b.id), UINT(s.*b.setting ? BST_CHECKED : BST_UNCHECKED));
    }
    EXPECT_EQ(GetDlgItemInt(d, IDC_OPT_TRACK_DELAY, nullptr, FALSE), 3u);
    EXPECT_EQ(GetDlgItemInt(d, IDC_OPT_SKIN_COUNT, nullptr, FALSE), 7u);
    char path[MAX_PATH] = "";
    GetDlgItemTextA(d, IDC_OPT_SKIN_PATH, path, MAX_PATH);
    EXPECT_STREQ(path, "C:\\skins\\blue\\skin.ini");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_USE_SKIN), UINT(BST_UNCHECKED)) << "the built-in skin is in use";
    ASSERT_EQ(SendDlgItemMessageA(d, IDC_OPT_VOLUME_MODE, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(listText(d, IDC_OPT_VOLUME_MODE, 0, true), "System MASTER volume");
    EXPECT_EQ(listText(d, IDC_OPT_VOLUME_MODE, 2, true), "Internal volume");
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_OPT_VOLUME_MODE, CB_GETCURSEL, 0, 0), 1);
    ASSERT_EQ(SendDlgItemMessageA(d, IDC_OPT_OUTPUTS, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(listText(d, IDC_OPT_OUTPUTS, 0, false), "Quorbel Wave mapper");
    EXPECT_EQ(listText(d, IDC_OPT_OUTPUTS, 1, false), "DirectSound Plugout");
    EXPECT_EQ(listText(d, IDC_OPT_OUTPUTS, 2, false), "WAV File Writer");
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_OPT_OUTPUTS, LB_GETCURSEL, 0, 0), 1);

    // Cancel reads nothing; the dialog's window goes and is forgotten.
    const Settings kept = s;
    // alternate(s, 1) had set Ontop to 1, so the box was checked. Were Cancel to store the boxes,
    // the setting would now become 0.
    CheckDlgButton(d, IDC_OPT_ONTOP, BST_UNCHECKED);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(playerWindow().optionsDialog, nullptr);
    EXPECT_EQ(gLeft, std::vector<HWND>{d});
    EXPECT_EQ(s.Ontop, kept.Ontop);
    // With the hooks start-up installs, the dialog is in the main loop's list, which hands
    // it its keys.
    static constexpr ModelessDialogHooks kMainLoopList = {.join = joinModelessDialogs, .leave = leaveModelessDialogs};
    // The hooks are handed over by address, which is why the structure is static. The fixture's
    // destructor takes them out again.
    setModelessDialogHooks(&kMainLoopList);
    HWND again = openOptions();
    EXPECT_NE(again, nullptr) << "a new one opens once the old one is gone";
    // Built by hand and never posted: a Tab key aimed at a control of the dialog. An answer of 1
    // means the dialog list took the key, so the main loop would not handle it itself.
    MSG tab{GetDlgItem(again, IDC_OPT_ONTOP), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(isModelessDialogMessage(&tab), 1);
    // Destroyed directly and not through Cancel, so that the clean-up is shown to hang on the
    // window's end and not on a button.
    DestroyWindow(again);
    EXPECT_EQ(playerWindow().optionsDialog, nullptr) << "a destroyed dialog is forgotten";
    EXPECT_EQ(isModelessDialogMessage(&tab), 0) << "and it left the main loop's list";
}

TEST_F(DialogTest, OptionsOkWritesEveryBoxClampsTheNumbersAndAppliesAtOnce) {
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first);
        Settings& s = settings();
        alternate(s, first);
        s.Outputmode = 0;
        HWND d = openOptions();
        ASSERT_NE(d, nullptr);
        // Each click flips one box, so after OK every setting must be the opposite of what it was,
        // whatever alternate gave it.
        for (const BoxRow& b : kBoxes) SendDlgItemMessageA(d, b.id, BM_CLICK, 0, 0);
        // The first run types 99, which comes back as 10 for the delay and 50 for the skin count.
        // The second types 0, which the delay keeps while the skin count rises to 1.
        SetDlgItemTextA(d, IDC_OPT_TRACK_DELAY, first ? "0" : "99");
        SetDlgItemTextA(d, IDC_OPT_SKIN_COUNT, first ? "0" : "99");
        SendDlgItemMessageA(d, IDC_OPT_OUTPUTS, LB_SETCURSEL, 2, 0);
        // Copied after the clicks but before OK. A box that wrote its setting at once would
        // already be flipped here and fail the comparison below.
        Settings before = s;
        const std::size_t commandsBefore = commands().size();
        SendMessageA(d, WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(IsWindow(d));
        for (const BoxRow& b : kBoxes) {
            SCOPED_TRACE(b.id);
            EXPECT_EQ(s.*b.setting, !(before.*b.setting));
        }
        EXPECT_EQ(s.DelayTime, first ? 0 : 10);
        EXPECT_EQ(s.RememberSkins, first ? 1 : 50);
        EXPECT_EQ(s.Outputmode, 2);
        const LONG_PTR ex = GetWindowLongPtrA(player.hwnd, GWL_EXSTYLE);
        EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, s.Ontop != 0);
        // A tool window has no task bar button, so the style must be there exactly when TaskBar is
        // 0.
        EXPECT_EQ((ex & WS_EX_TOOLWINDOW) != 0, s.TaskBar == 0);
        if (s.TaskBar) {
            EXPECT_TRUE(GetWindowLongPtrA(player.hwnd, GWL_STYLE) & WS_SYSMENU);
        }
        std::vector<std::string> got = commands();
        // Drops what was traced before OK, the previous run's switch included, so that exactly one
        // switch is counted for this one.
        got.erase(got.begin(), got.begin() + std::ptrdiff_t(commandsBefore));
        EXPECT_EQ(std::count(got.begin(), got.end(), "cmd ENGCMD_SWITCH_OUTPUT 0 0"), 1);
        settle(player.hwnd);
    }
}

TEST_F(DialogTest, OptionsOkBeforeTheOutputNamesKeepsOutputmode) {
    settings().Outputmode = 2;
    HWND d = showOptionsDialog(player.hwnd);  // the names are posted but not yet handled
    ASSERT_NE(d, nullptr);
    // Confirms the premise: the list is still empty. LB_ERR is -1, and OK must not store it as the
    // output mode.
    EXPECT_EQ(SendDlgItemMessageA(d, IDC_OPT_OUTPUTS, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    settle(player.hwnd);  // the late names find no dialog and are freed
    EXPECT_EQ(settings().Outputmode, 2);
    for (const std::string& c : commands()) EXPECT_EQ(c.find("ENGCMD_SWITCH_OUTPUT"), std::string::npos) << c;
    EXPECT_EQ(liveHeapCopies(), 0);
}

TEST_F(DialogTest, FileOnceSwitchedOnRemovesDuplicatesAndOffLeavesThem) {
    // Off, so that addFile accepts the same path a second time.
    settings().Fileonce = 0;
    addFile(playlist, playlist->head->path, nullptr);  // "one" twice
    settle(player.hwnd);
    ASSERT_EQ(paths().size(), 4u);
    // Set behind the dialog's back, so the duplicate stays and the box opens checked. The first OK
    // then switches it off and keeps 4 tracks; the second switches it on and leaves 3.
    settings().Fileonce = 1;
    HWND d = openOptions();
    SendDlgItemMessageA(d, IDC_OPT_FILE_ONCE, BM_CLICK, 0, 0);  // off
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(paths().size(), 4u);
    d = openOptions();
    SendDlgItemMessageA(d, IDC_OPT_FILE_ONCE, BM_CLICK, 0, 0);  // on
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(paths().size(), 3u);
}

// Leaving a system mode keeps the level the user hears: the slider stays where it was
// rather than jumping to 100 while the sound falls.
TEST_F(DialogTest, InternalVolumeKeepsTheSlidersVolume) {
    settings().Mode = kMixerMaster;
    volumePercent() = 40;
    HWND d = openOptions();
    // CB_SETCURSEL sends the dialog no selection notice, so the new mode has to be read from the
    // box when OK is handled.
    SendDlgItemMessageA(d, IDC_OPT_VOLUME_MODE, CB_SETCURSEL, 2, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(settings().Mode, kMixerInternal);
    EXPECT_EQ(volumePercent(), 40);
}

std::string skinFile(const char* name) { return fixtures() + "\\skins\\" + name + "\\skin.ini"; }

// The open-file dialog "Open" owns, driven from another thread: a name typed, then OK.
void browseFor(HWND options, const std::string& path) {
    // The thread starts before the click because the click below does not return while the file
    // dialog is open.
    std::thread driver([&] {
        HWND open = waitForDialog("Open");
        if (!open) return;
        HWND name = GetDlgItem(open, 1148);  // the file name box of the explorer-style dialog
        if (!name) name = GetDlgItem(open, 1152);
        SendMessageA(name, WM_SETTEXT, 0, LPARAM(path.c_str()));
        PostMessageA(GetDlgItem(open, IDOK), BM_CLICK, 0, 0);
    });
    SendDlgItemMessageA(options, IDC_OPT_BROWSE_SKIN, BM_CLICK, 0, 0);  // returns once it closed
    driver.join();
}

TEST_F(DialogTest, PlayerBoxAndABrowsedSkinChangeTheSkinOnOk) {
    const std::string complete = skinFile("complete"), provenance = skinFile("provenance");
    // Loaded only to take its face as the reference for the end of the test. The pixels are
    // copied, so loading another skin does not affect them.
    ASSERT_EQ(loadPlayerSkin(provenance.c_str()), 1);
    const Image provenanceFace = pixelsOf(playerSkin().upBitmap.get());
    // A file skin in use, then "Player" unchecked with the path left as it is.
    std::snprintf(skinSelection().skinPath, kPathChars, "%s", complete.c_str());
    skinSelection().useDefaultSkin = 0;
    ASSERT_EQ(loadPlayerSkin(complete.c_str()), 1);
    applySkinChange(player.hwnd);
    settle(player.hwnd);
    HWND d = openOptions();
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_USE_SKIN), UINT(BST_CHECKED));
    SendDlgItemMessageA(d, IDC_OPT_USE_SKIN, BM_CLICK, 0, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    settle(player.hwnd);
    EXPECT_EQ(skinSelection().useDefaultSkin, 1);
    EXPECT_STREQ(skinSelection().skinPath, complete.c_str());
    SkinPixels builtIn;
    EXPECT_TRUE(windowShows(player.hwnd, predict(builtIn, Expected{}), builtIn.key)) << "the built-in skin";

    // Back on the file skin; then a browsed file with "Player" already checked is loaded.
    skinSelection().useDefaultSkin = 0;
    ASSERT_EQ(switchPlayerSkin(), 1);
    applySkinChange(player.hwnd);
    d = openOptions();
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_USE_SKIN), UINT(BST_CHECKED));
    // The box stays checked throughout, so the changed path is the only sign OK has that a
    // different skin is to be loaded.
    browseFor(d, provenance);
    char field[MAX_PATH] = "";
    GetDlgItemTextA(d, IDC_OPT_SKIN_PATH, field, MAX_PATH);
    EXPECT_STREQ(field, provenance.c_str());
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    settle(player.hwnd);
    EXPECT_STREQ(skinSelection().skinPath, provenance.c_str());
    EXPECT_EQ(skinSelection().useDefaultSkin, 0);
    EXPECT_EQ(pixelsOf(playerSkin().upBitmap.get()).px, provenanceFace.px) << "the browsed skin is loaded";
    // The skin belongs to the process and not to the fixture, so the built-in one is put back for
    // the tests that follow.
    loadDefaultSkin();
}

// ---- file types ---------------------------------------------------------------------

TEST_F(DialogTest, RegisterFiletypesWritesEveryKeyKeepsOtherProgramsAndConfirms) {
    // The starting state holds types owned by another program, a foreign folder verb and a verb of
    // an earlier naming, while .ogg has no type. Registration has to remember the first, leave the
    // second and remove the third.
    setClassValue(".mp3", nullptr, "OtherPlayer.mp3");
    setClassValue(".mp3", "Content Type", "audio/mpeg");
    setClassValue(".m3u", nullptr, "OtherPlayer.m3u");
    setClassValue("Folder\\Shell\\Other Verb\\command", nullptr, "other.exe \"%1\"");
    setClassValue("Quorbel.Audio\\Shell\\Enqueue in Quorbel\\command", nullptr, "old");
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // Both parts are quoted so that paths with spaces stay one argument each. The queue command is
    // the open command with -add behind it.
    const std::string open = std::string("\"") + exe + "\" \"%1\"", queue = open + " -add";
    // The second round registers over the first. By then .mp3 already belongs to Quorbel.Audio,
    // and that must not replace the remembered OtherPlayer.mp3.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gShown.clear();
        HWND d = openOptions();
        SendDlgItemMessageA(d, IDC_OPT_REGISTER, BM_CLICK, 0, 0);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].text, "Filetypes are registered.\nYou can doubleclick a supported file to run Quorbel.");
        EXPECT_EQ(gShown[0].caption, "Quorbel");
        EXPECT_EQ(gShown[0].icon, UINT(MB_ICONINFORMATION));
        DestroyWindow(d);
        struct Row {
            const char* key;
            std::string value;
        } rows[] = {
            {"Quorbel.Audio", "Quorbel Audio file"},
            {"Quorbel.Audio\\DefaultIcon", std::string(exe) + ",1"},
            {"Quorbel.Audio\\Shell\\Open\\command", open},
            {"Quorbel.Audio\\Shell\\Quorbel Queue\\command", queue},
            {"Quorbel.Audio\\Shell\\Quorbel Play\\command", open},
            {"Quorbel.Playlist", "Quorbel Playlist"},
            {"Quorbel.Playlist\\DefaultIcon", std::string(exe) + ",2"},
            {"Quorbel.Playlist\\Shell\\Open\\command", open},
            {"Quorbel.Playlist\\Shell\\Quorbel Queue\\command", queue},
            {"Quorbel.Playlist\\Shell\\Quorbel Play\\command", open},
            {"Folder\\Shell\\Quorbel Play\\command", open},
            {"Folder\\Shell\\Quorbel Queue\\command", queue},
            {".m3u", "Quorbel.Playlist"},
            {".pls", "Quorbel.Playlist"},
            {".mp1", "Quorbel.Audio"},
            {".mp2", "Quorbel.Audio"},
            {".mp3", "Quorbel.Audio"},
            {".ogg", "Quorbel.Audio"},
            {".oga", "Quorbel.Audio"},
            {".wav", "Quorbel.Audio"},
            {"Folder\\Shell\\Other Verb\\command", "other.exe \"%1\""},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.key);
            EXPECT_EQ(classValue(r.key), r.value);
        }
        EXPECT_EQ(classValue(".mp3", "Content Type"), "audio/mpeg");
        EXPECT_EQ(classValue(".mp3", kPreviousTypeValue), "OtherPlayer.mp3");
        EXPECT_EQ(classValue(".m3u", kPreviousTypeValue), "OtherPlayer.m3u");
        // There was no earlier type to remember, and the second round must not record the
        // program's own type as one.
        EXPECT_EQ(classValue(".ogg", kPreviousTypeValue), "<none>");
        EXPECT_FALSE(keyExists("Quorbel.Audio\\Shell\\Enqueue in Quorbel"));
        EXPECT_TRUE(keyExists("Quorbel.Audio\\Shell\\Open"));
    }
}

TEST_F(DialogTest, RegisterFiletypesReportsARefusedWrite) {
    // A classes root that refuses every key: a lasting key cannot go below a volatile one,
    // as Windows refuses a user without administrator rights.
    const std::string refusing = classes.path + "-volatile";
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, refusing.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &root, nullptr),
              ERROR_SUCCESS);
    RegOverridePredefKey(HKEY_CLASSES_ROOT, root);
    const int ok = registerShellTypes(nullptr);
    // Back to the fixture's private key and not to null, which would expose the real classes root
    // for the rest of the test.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, classes.key);
    RegCloseKey(root);
    // This key lies beside the fixture's key and not below it, so the fixture's own clean-up would
    // not remove it.
    RegDeleteTreeA(HKEY_CURRENT_USER, refusing.c_str());
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].text, "Filetypes could not be registered.");
    EXPECT_EQ(gShown[0].icon, UINT(MB_ICONERROR));
}

// ---- shortcuts ----------------------------------------------------------------------

std::wstring folderOf(int csidl) {
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring linkTarget(const std::wstring& link) {
    std::wstring target;
    IShellLinkW* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell))))
        return L"<no link object>";
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = L"";
            // GetPath answers S_FALSE when the link holds no path, and SUCCEEDED would accept
            // that. The raw path is the stored text with its environment variables left
            // unexpanded.
            if (shell->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) target = path;
        }
        file->Release();
    }
    shell->Release();
    return target;
}

// Removes whatever a run leaves at the two places.
struct Links {
    std::wstring start = folderOf(CSIDL_STARTMENU) + L"\\Quorbel.lnk";
    std::wstring desktop = folderOf(CSIDL_DESKTOPDIRECTORY) + L"\\Quorbel.lnk";
    // Both places are cleared before the test as well, so a link found later was written by this
    // run. COM is needed on this thread by linkTarget and by the link the test makes itself.
    Links() { clear(); CoInitialize(nullptr); }
    ~Links() { clear(); CoUninitialize(); }
    void clear() {
        for (const std::wstring& p : {start, desktop}) {
            DeleteFileW(p.c_str());
            // A place can hold a link file or, in the test of the refused save, a folder.
            // Whichever of the two calls does not fit simply fails and is ignored.
            RemoveDirectoryW(p.c_str());
        }
    }
};

TEST_F(DialogTest, ShortcutsPointAtTheExecutableAndOverwriteOldOnes) {
    Links links;
    ASSERT_FALSE(links.start.empty());
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // An old link to another program is replaced.
    {
        IShellLinkW* old = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(&old))));
        old->SetPath(L"C:\\windows\\notepad.exe");
        IPersistFile* f = nullptr;
        old->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&f));
        ASSERT_TRUE(SUCCEEDED(f->Save(links.desktop.c_str(), TRUE)));
        f->Release();
        old->Release();
    }
    // Shows that the old target can be read back, so the later comparison proves a replacement and
    // not merely a first write.
    EXPECT_EQ(linkTarget(links.desktop), L"C:\\windows\\notepad.exe");
    HWND d = openOptions();
    SendDlgItemMessageA(d, IDC_OPT_SHORTCUTS, BM_CLICK, 0, 0);
    DestroyWindow(d);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].text, "An icon for Quorbel has been created in the StartMenu and Desktop.");
    EXPECT_EQ(gShown[0].caption, "Quorbel");
    EXPECT_EQ(gShown[0].icon, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(linkTarget(links.start), exe);
    EXPECT_EQ(linkTarget(links.desktop), exe);
}

TEST_F(DialogTest, AShortcutThatCannotBeSavedIsReportedAndTheOtherIsStillWritten) {
    Links links;
    // A folder in the link's place refuses the save, even for root.
    ASSERT_TRUE(CreateDirectoryW(links.desktop.c_str(), nullptr));
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The result is 0 as soon as one shortcut fails, although the start menu link below was
    // written: one failure does not stop the other.
    EXPECT_EQ(createShortcuts(nullptr), 0);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].text, "The shortcuts for Quorbel could not be created.");
    EXPECT_EQ(gShown[0].icon, UINT(MB_ICONERROR));
    EXPECT_EQ(linkTarget(links.start), exe);
}

// ---- icons --------------------------------------------------------------------------

TEST(DialogResources, TheExecutableHoldsTheProgramAndTwoDocumentIcons) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // Index -1 extracts nothing and returns the number of icons in the file.
    EXPECT_GE(ExtractIconExA(exe, -1, nullptr, nullptr, 0), 3u);
    // The indices DefaultIcon names: 1 audio files, 2 playlists.
    for (int index : {1, 2}) {
        HICON large = nullptr;
        // The index is a position in the file, not a resource id, and it has to agree with the
        // ",1" and ",2" that registration writes after the executable's path. The return value is
        // the number of icons extracted.
        EXPECT_EQ(ExtractIconExA(exe, index, &large, nullptr, 1), 1u) << index;
        if (large) DestroyIcon(large);
    }
}

}  // namespace
}  // namespace quorbel::test
