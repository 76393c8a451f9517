// The WAV writer behind the real engine thread, WAV decoder and equaliser: a fixture is
// written into the file the (replaced) prompt chooses, and commands posted while the
// prompt's modal loop runs are all handled, in order, once it closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/settings.h"
#include "engine/engine.h"
#include "output/pcm_source.h"
#include "output/wav_writer_win.h"

using namespace quorbel;
using namespace quorbel::test;

namespace {

constexpr DWORD kHangGuardMs = 30000;  // only ends a test that would otherwise hang
constexpr char kBoxCaption[] = "Quorbel engine writer prompt";
constexpr int kEchoes = 3;

std::string gTarget;

// The prompt as a modal loop on the engine thread, like the save dialog's.
int modalPrompt(char* name, uint32_t capacity) {
    MessageBoxA(nullptr, "choose", kBoxCaption, MB_OK);
    lstrcpynA(name, gTarget.c_str(), static_cast<int>(capacity));
    return 1;
}

struct Notes {
    HWND hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<MSG> seen;
    ~Notes() { DestroyWindow(hwnd); }
    void take() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd != hwnd) {
                DispatchMessageA(&m);
                continue;
            }
            if (m.message == ENGNOTE_INFO || (m.message == ENGNOTE_OUTPUT_NAME && m.wParam))
                heapFree(reinterpret_cast<void*>(m.wParam));
            seen.push_back(m);
        }
    }
    // Takes notifications until `done` holds; false when the hang guard ran out.
    template <typename F>
    bool until(F done) {
        const DWORD start = GetTickCount();
        for (take(); !done(); take()) {
            if (GetTickCount() - start > kHangGuardMs) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return true;
    }
    bool stoppedAfterFinish() const {
        bool finished = false;
        for (const MSG& m : seen) {
            if (m.message != ENGNOTE_STATE) continue;
            if (m.wParam == STATE_FINISHED) finished = true;
            if (finished && m.wParam == STATE_STOPPED) return true;
        }
        return false;
    }
    std::vector<WPARAM> echoes() const {
        std::vector<WPARAM> v;
        for (const MSG& m : seen)
            if (m.message == ENGNOTE_ECHO) v.push_back(m.wParam);
        return v;
    }
};

TEST(EngineWriter, AFixtureIsWrittenThroughTheEqualiserAndNoCommandIsLostToThePrompt) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    gTarget = std::string(temp) + "quorbel-engine-writer-" + std::to_string(GetCurrentProcessId()) + ".wav";
    settings().Outputmode = kOutputWavWriter;
    setWavFilePrompt(modalPrompt);
    Notes notes;
    EngineHandle* engine = createEngineWith(notes.hwnd, builtInModules());
    ASSERT_NE(engine, nullptr);

    postEngineEqualiser(engine, EqualiserSettings{.active = 1, .bands = {}});  // flat: 256 frames late
    postEngineOpen(engine, fixture("tone-44k-stereo.wav").c_str());
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);

    HWND box = nullptr;
    ASSERT_TRUE(notes.until([&] { return (box = FindWindowA("#32770", kBoxCaption)) != nullptr; }));
    for (int n = 1; n <= kEchoes; ++n) postEngineCommand(engine, ENGCMD_ECHO, n, 0);
    PostMessageA(box, WM_COMMAND, IDOK, 0);  // queued behind the commands

    EXPECT_TRUE(notes.until([&] { return notes.echoes().size() == kEchoes && notes.stoppedAfterFinish(); }))
        << "echoes seen: " << notes.echoes().size();
    EXPECT_EQ(notes.echoes(), (std::vector<WPARAM>{1, 2, 3}));
    destroyEngine(engine);
    setWavFilePrompt(nullptr);
    settings().Outputmode = Settings{}.Outputmode;

    PcmSource src;
    ASSERT_TRUE(loadWav(src, fixture("tone-44k-stereo.wav")));
    const std::vector<unsigned char> f = readFile(gTarget);
    constexpr size_t kDelayBytes = 256 * 4;
    ASSERT_EQ(f.size(), 46 + src.pcm.size());
    EXPECT_EQ(le32(&f[4]), 38 + src.pcm.size());
    EXPECT_EQ(le32(&f[42]), src.pcm.size());
    EXPECT_TRUE(
        std::all_of(f.begin() + 46, f.begin() + 46 + kDelayBytes, [](unsigned char b) { return b == 0; }));
    EXPECT_TRUE(std::equal(f.begin() + 46 + kDelayBytes, f.end(), src.pcm.begin()));
    DeleteFileA(gTarget.c_str());
}

}  // namespace
