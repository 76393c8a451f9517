// The scrolling title on screen: which titles scroll, the offset after each tick across
// the wrap, glyphs of high codes, a short title after a long one, the running timer, the
// tray tip handed to its hook, and titles in UTF-8: Latin-1 in the skin's glyphs, other
// scripts in a system font.
#include "player_support_win.h"

namespace quorbel::test {
namespace {

class TitleTest : public PlayerWindowTest {
public:
    TitleTest() { withTracks(); }
    // The active track gets this title, as a tag read would give it.
    void title(const char* text, const char* artist = nullptr) {
        TrackRecord* r = playlist->active;
        replaceTextField(r, kTextTitle, text);
        replaceTextField(r, kTextArtist, artist);
        playerTitleChanged(nullptr, r);
        settle(player.hwnd);
    }
    void tick(int times) {
        for (int i = 0; i < times; ++i) SendMessageA(player.hwnd, WM_TIMER, kTitleTimer, 0);
        settle(player.hwnd);
    }
    Expected showing(const std::string& text, int offset) {
        Expected x;
        x.title = text;
        x.track = "001";
        x.time = " 0:00:00";
        x.scrollOffset = offset;
        return x;
    }
    // The offset whose slice of the predicted strip the title area shows, or -1.
    int offsetShown(const std::string& text) {
        SkinPixels s;
        const SkinElement& t = s.e[kSongtitleText];
        Image strip = predictStrip(s, text);
        RECT r;
        GetWindowRect(player.hwnd, &r);
        const int width = (t.param + 1) * t.width;
        Image shot = grabScreen(RECT{r.left + t.x, r.top + t.y, r.left + t.x + width, r.top + t.y + t.height});
        for (int offset = 0; offset + width <= strip.width; ++offset) {
            bool same = true;
            for (int y = 0; y < t.height && same; ++y)
                for (int x = 0; x < width && same; ++x) same = shot.at(x, y) == strip.at(offset + x, y);
            if (same) return offset;
        }
        return -1;
    }
};

const char k23[] = "Twenty-three characters";
const char k24[] = "Twenty-four characters!!";
static_assert(sizeof k23 - 1 == 23 && sizeof k24 - 1 == 24);

TEST_F(TitleTest, TwentyThreeCharactersStayStill) {
    SkinPixels s;
    title(k23);
    tick(7);
    EXPECT_EQ(playerDisplay().titleScrollWidth, 0);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing(k23, 0)), s.key));
}

TEST_F(TitleTest, TwentyFourScrollWithAPeriodOf28Glyphs) {
    SkinPixels s;
    title(k24);
    const int period = 28 * kTextGlyphWidth;
    EXPECT_EQ(playerDisplay().titleScrollWidth, period);
    // Each tick draws at the offset it finds, then moves it on; after the width it wraps to 1.
    int ticks = 0;
    for (int n : {1, 2, 50, 168, 169, 170, 171, 340}) {
        tick(n - ticks);
        ticks = n;
        const int drawn = n == 1 ? 0 : (n - 2) % period + 1;
        EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing(k24, drawn)), s.key)) << "after " << n << " ticks";
    }
}

// The timer runs only while a title scrolls in a window that is seen: across skin changes
// and the setting, short titles, hiding and minimising. KillTimer answers whether one was
// running (and stops it, so each look is followed by what brings it back).
TEST_F(TitleTest, TheTimerRunsOnlyWhileATitleScrollsInAShownWindow) {
    auto running = [&] { return KillTimer(player.hwnd, kTitleTimer) != FALSE; };
    settings().Scrolltitle = 1;
    title(k24);
    EXPECT_TRUE(running()) << "a long title in a shown window";
    applySkinChange(player.hwnd);
    EXPECT_TRUE(running()) << "after a skin change";
    settings().Scrolltitle = 0;
    applySkinChange(player.hwnd);
    EXPECT_FALSE(running()) << "the setting off";
    settings().Scrolltitle = 1;
    title(k23);
    EXPECT_FALSE(running()) << "a title that fits stands still";
    title(k24);
    ShowWindow(player.hwnd, SW_HIDE);
    EXPECT_FALSE(running()) << "hidden";
    ShowWindow(player.hwnd, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(running()) << "shown again";
    title(k24);
    ShowWindow(player.hwnd, SW_SHOWMINNOACTIVE);
    EXPECT_FALSE(running()) << "minimised";
    ShowWindow(player.hwnd, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(running()) << "restored";
    settings().Scrolltitle = 0;  // as the other tests drive their ticks
}

TEST_F(TitleTest, CharacterCode233DrawsGlyph201) {
    title("\xE9");
    SkinPixels s;
    const SkinElement& t = s.e[kSongtitleText];
    RECT r;
    GetWindowRect(player.hwnd, &r);
    Image cell = grabScreen(RECT{r.left + t.x, r.top + t.y, r.left + t.x + t.width, r.top + t.y + t.height});
    int wrong = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) wrong += cell.at(x, y) != s.textFont.at(201 * t.width + x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(TitleTest, AShortTitleAfterALongOneLeavesNoStrayCell) {
    SkinPixels s;
    title("A title long enough to scroll away");
    tick(30);
    title("abc");
    tick(3);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing("abc", 0)), s.key));
    title("Quorbel");  // seven characters: the strip is narrower than the area without the mend
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing("Quorbel", 0)), s.key));
}

TEST_F(TitleTest, NoTitleShowsAnEmptyTitle) {
    SkinPixels s;
    TrackRecord* r = playlist->active;
    replaceTextField(r, kTextTitle, nullptr);
    playerTitleChanged(nullptr, r);
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing("", 0)), s.key));
}

TEST_F(TitleTest, TheRunningTimerScrollsTheTitle) {
    settings().Scrolltitle = 1;
    applySkinChange(player.hwnd);
    title(k24);
    settle(player.hwnd);
    const int first = offsetShown(k24);
    Sleep(300);
    settle(player.hwnd);
    const int second = offsetShown(k24);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    settings().Scrolltitle = 0;
    applySkinChange(player.hwnd);
}

// The rest runs as quorbel.exe does, under the manifest's UTF-8 code page.

TEST_F(TitleTest, Latin1InUtf8DrawsAsTheLegacyTitleDid) {
    ASSERT_EQ(GetACP(), UINT(CP_UTF8));
    SkinPixels s;
    title("Bj\xC3\xB6rk \xC3\xA9t\xC3\xA9 \xC3\xBF\xC2\xA9");
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing("Bj\xF6rk \xE9t\xE9 \xFF\xA9", 0)), s.key));
}

TEST_F(TitleTest, CharactersNotBytesDecideTheScroll) {
    SkinPixels s;
    std::string utf8, legacy;
    for (int k = 0; k < 23; ++k) utf8 += "\xC3\xA9", legacy += '\xE9';
    title(utf8.c_str());  // 46 bytes
    EXPECT_EQ(playerDisplay().titleScrollWidth, 0);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing(legacy, 0)), s.key));
    title((utf8 + "\xC3\xA9").c_str());
    EXPECT_EQ(playerDisplay().titleScrollWidth, 28 * kTextGlyphWidth);
    tick(9);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, showing(legacy + '\xE9', 8)), s.key));
}

// The title area as the title's system font draws the text over the face through the
// platform's own call, in the ink of the built-in font's letters.
constexpr COLORREF kBuiltInInk = RGB(108, 242, 210);
constexpr std::uint32_t kBuiltInInkPixel = 0x6CF2D2;

struct Drawn {
    Image area;
    int textWidth = 0;
};

Drawn drawnInSystemFont(const SkinPixels& s, const std::wstring& text, int offset) {
    const SkinElement& t = s.e[kSongtitleText];
    Drawn d;
    const int width = (t.param + 1) * t.width;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    UniqueFont owned = titleSystemFont(t.height);
    HFONT font = owned.get();
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    d.textWidth = extent.cx;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -t.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < width; ++x) px[y * width + x] = s.up.at(t.x + x, t.y + y);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBuiltInInk);
    TextOutW(dc, -offset, (t.height - extent.cy) / 2, text.c_str(), int(text.size()));
    GdiFlush();
    d.area.width = width;
    d.area.height = t.height;
    d.area.px.assign(px, px + width * t.height);
    for (auto& p : d.area.px) p &= 0xFFFFFF;
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(dib);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return d;
}

TEST_F(TitleTest, OtherScriptsDrawInASystemFontInTheSkinsInk) {
    const struct {
        const char* name;
        const char* utf8;
        const wchar_t* wide;
    } rows[] = {
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C", L"\u65E5\u672C\u306E\u6B4C"},
        {"Greek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"},
        {"Cyrillic", "\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC", L"\u0424\u0438\u043B\u044C\u043C"},
        {"a combining accent with Latin-1", "Caf\xC3\xA9 e\xCC\x81", L"Caf\u00E9 e\u0301"},
    };
    SkinPixels s;
    const SkinElement& t = s.e[kSongtitleText];
    RECT r;
    GetWindowRect(player.hwnd, &r);
    const RECT area{r.left + t.x, r.top + t.y, r.left + t.x + (t.param + 1) * t.width, r.top + t.y + t.height};
    for (const auto& row : rows) {
        title(row.utf8);
        const Drawn want = drawnInSystemFont(s, row.wide, 0);
        EXPECT_EQ(playerDisplay().titleScrollWidth, 0) << row.name << ": short enough to stay still";
        const Image shot = grabScreen(area);
        int wrong = 0, ink = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < want.area.width; ++x) {
                wrong += shot.at(x, y) != want.area.at(x, y);
                ink += shot.at(x, y) == kBuiltInInkPixel;
            }
        EXPECT_EQ(wrong, 0) << row.name;
        EXPECT_GT(ink, 20) << row.name << ": the text is drawn in the font's ink";
    }
}

TEST_F(TitleTest, JapaneseCharactersAreGlyphsNotBoxes) {
    SkinPixels s;
    // Each character alone: a font without them draws one and the same box for all.
    const wchar_t* characters[] = {L"\u65E5", L"\u672C", L"\u6B4C", L"\u306E"};
    std::vector<std::vector<std::uint32_t>> seen;
    for (const wchar_t* c : characters) {
        const Drawn d = drawnInSystemFont(s, c, 0);
        EXPECT_GT(d.textWidth, 4);
        for (const auto& other : seen) EXPECT_NE(other, d.area.px);
        seen.push_back(d.area.px);
    }
}

TEST_F(TitleTest, AWideTitleInASystemFontScrollsByItsWidth) {
    SkinPixels s;
    std::string utf8;
    std::wstring wide;
    for (int k = 0; k < 12; ++k) utf8 += "\xE6\x97\xA5\xE6\x9C\xAC", wide += L"\u65E5\u672C";  // 24 characters
    title(utf8.c_str());
    const Drawn at0 = drawnInSystemFont(s, wide, 0);
    const int period = at0.textWidth + 4 * kTextGlyphWidth;
    EXPECT_EQ(playerDisplay().titleScrollWidth, period);
    const SkinElement& t = s.e[kSongtitleText];
    RECT r;
    GetWindowRect(player.hwnd, &r);
    const RECT area{r.left + t.x, r.top + t.y, r.left + t.x + (t.param + 1) * t.width, r.top + t.y + t.height};
    tick(41);  // drawn at 40
    const Drawn at40 = drawnInSystemFont(s, wide, 40);
    EXPECT_TRUE(grabScreen(area).px == at40.area.px);
    title("Twenty-three characters");
    EXPECT_EQ(playerDisplay().titleScrollWidth, 0);
}

std::vector<std::string> gTips;
void recordTip(const char* tip) { gTips.push_back(tip); }

TEST_F(TitleTest, TrayTipNamesArtistAndTitle) {
    gTips.clear();
    setTrayTipHook(recordTip);
    title("T", "A");
    title("Only a title");
    title(std::string(200, 'x').c_str(), std::string(200, 'y').c_str());
    const std::size_t calls = gTips.size();
    setActive(playlist, nullptr);
    settle(player.hwnd);
    setTrayTipHook(nullptr);
    ASSERT_EQ(calls, 3u);
    EXPECT_EQ(gTips[0], "A - T");
    EXPECT_EQ(gTips[1], "Only a title");
    EXPECT_EQ(gTips[2], std::string(127, 'y').substr(0, 127)) << "cut to 127 characters";
    EXPECT_EQ(gTips.size(), calls) << "no call without an active track";
}

}  // namespace
}  // namespace quorbel::test
