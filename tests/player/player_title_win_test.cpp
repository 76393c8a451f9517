// The scrolling title on screen: which titles scroll, the offset after each tick across
// the wrap, glyphs of high codes, a short title after a long one, the running timer, and
// the tray tip handed to its hook.
#include "player_support_win.h"

namespace quorbel::test {
namespace {

class TitleTest : public PlayerWindowTest {
public:
    TitleTest() { withTracks(); }
    // The active track gets this title, as a tag read would give it.
    void title(const char* text, const char* artist = nullptr) {
        TrackRecord* r = playlist->active;
        freeText(r->title);
        freeText(r->artist);
        r->title = copyText(text);
        r->artist = copyText(artist);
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
    freeText(r->title);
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
