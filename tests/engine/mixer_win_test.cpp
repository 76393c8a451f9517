// The system mixer volume against Wine's mixer on the PulseAudio sink: finding the
// control per mode, the level arithmetic, control-change messages and the internal mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <vector>

#include "base/settings.h"
#include "engine/mixer_command.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"

using namespace quorbel;

namespace {

constexpr char kWindowClass[] = "QuorbelMixerTestWindow";

// A hidden window standing in for the player window: it counts control-change messages.
struct NotifyWindow {
    HWND hwnd = nullptr;
    static inline int changes = 0;
    static inline LPARAM lastControl = 0;

    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == kMixerControlChangeMessage) {
            ++changes;
            lastControl = lp;
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    NotifyWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
        hwnd = CreateWindowA(kWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        changes = 0;
    }
    ~NotifyWindow() { DestroyWindow(hwnd); }
};

// Dispatches what is waiting for this thread's windows and returns once `done` holds or
// the queue stayed empty for a while (a missing message fails the test, not a hang).
template <typename Done>
void pumpUntil(Done done) {
    for (int idle = 0; idle < 200 && !done(); ++idle) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The engine's end: ENGCMD_SET_VOLUME values posted to this thread, in order.
std::vector<int> takeEngineVolumes() {
    std::vector<int> got;
    MSG msg;
    while (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), ENGCMD_SET_VOLUME, ENGCMD_SET_VOLUME, PM_REMOVE))
        got.push_back(static_cast<int>(msg.wParam));
    return got;
}

// A second handle on the same control, as another program would hold it.
struct OtherProgram {
    HMIXER mixer = nullptr;
    explicit OtherProgram(UINT_PTR device) {
        EXPECT_EQ(mixerOpen(&mixer, device, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    }
    ~OtherProgram() {
        if (mixer) mixerClose(mixer);
    }
    MIXERCONTROLDETAILS details(DWORD control, MIXERCONTROLDETAILS_UNSIGNED* v) const {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = control;
        d.cChannels = 1;
        d.cbDetails = sizeof *v;
        d.paDetails = v;
        return d;
    }
    void set(DWORD control, DWORD level) const {
        MIXERCONTROLDETAILS_UNSIGNED v{level};
        MIXERCONTROLDETAILS d = details(control, &v);
        EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d,
                                         MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
                  MMSYSERR_NOERROR);
    }
    DWORD get(DWORD control) const {
        MIXERCONTROLDETAILS_UNSIGNED v{};
        MIXERCONTROLDETAILS d = details(control, &v);
        EXPECT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &d,
                                          MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
                  MMSYSERR_NOERROR);
        return v.dwValue;
    }
};

UINT_PTR mixerIdOf(HMIXER mixer) {
    UINT id = 0;
    EXPECT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(mixer), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    return id;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue stands in for the engine's
        mixer.engineThreadId = GetCurrentThreadId();
        mixer.notifyWindow = window.hwnd;
        saved = settings();
        takeEngineVolumes();
    }
    void TearDown() override {
        closeMixer(&mixer);
        settings() = saved;
    }
    NotifyWindow window;
    SystemMixer mixer;
    Settings saved;
};

// Levels the player sets and reads on a control that holds them.
void checkLevels(SystemMixer* mixer, const OtherProgram& other) {
    setSystemVolume(mixer, 100);
    EXPECT_EQ(other.get(mixer->mixerControl), 65500u);
    setSystemVolume(mixer, 37);
    EXPECT_EQ(other.get(mixer->mixerControl), 37u * 655u);
    const struct {
        DWORD level;
        int volume;
    } readings[] = {{65535, 100}, {654, 0}, {655, 1}, {32750, 50}, {0, 0}};
    for (const auto& r : readings) {
        other.set(mixer->mixerControl, r.level);
        EXPECT_EQ(getSystemVolume(mixer), r.volume) << r.level;
    }
}

TEST_F(MixerTest, MasterModeMovesTheSpeakersVolume) {
    settings().Mode = kMixerMaster;
    volumePercent() = 40;
    openMixer(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    ASSERT_NE(mixer.mixerControl, kNoMixerControl);
    EXPECT_EQ(takeEngineVolumes(), std::vector<int>{kFullVolume});  // the engine plays at full level
    OtherProgram other(mixerIdOf(mixer.mixer));
    checkLevels(&mixer, other);
    EXPECT_TRUE(takeEngineVolumes().empty());  // the mixer takes the volume, not the engine
}

TEST_F(MixerTest, WaveModeFindsTheWaveOutLine) {
    settings().Mode = kMixerWave;
    volumePercent() = 40;
    openMixer(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    ASSERT_NE(mixer.mixerControl, kNoMixerControl);
    EXPECT_EQ(takeEngineVolumes(), std::vector<int>{kFullVolume});
    OtherProgram other(mixerIdOf(mixer.mixer));
    // Wine's wave line has a volume control that neither keeps nor reports a level; there
    // the player's volume must stay as it is instead of reading as silence.
    other.set(mixer.mixerControl, 1234);
    const bool holdsLevels = other.get(mixer.mixerControl) == 1234;
    RecordProperty("wave_control_holds_levels", holdsLevels ? 1 : 0);
    if (holdsLevels) {
        checkLevels(&mixer, other);
    } else {
        setSystemVolume(&mixer, 80);
        EXPECT_EQ(getSystemVolume(&mixer), 40);
    }
}

TEST_F(MixerTest, ChangeThroughAnotherHandleMovesThePlayersVolume) {
    settings().Mode = kMixerMaster;
    volumePercent() = 60;
    openMixer(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    setSystemVolume(&mixer, 60);
    NotifyWindow::changes = 0;

    OtherProgram other(mixerIdOf(mixer.mixer));
    other.set(mixer.mixerControl, 20 * 655);
    // Windows sends the control-change message to the player window; Wine 8 sends none,
    // so the test records what arrived and then handles the message the system would send.
    pumpUntil([] { return NotifyWindow::changes > 0; });
    RecordProperty("control_change_messages", NotifyWindow::changes);
    if (NotifyWindow::changes > 0) {
        EXPECT_EQ(static_cast<DWORD>(NotifyWindow::lastControl), mixer.mixerControl);
    }
    EXPECT_EQ(onMixerControlChange(&mixer, static_cast<LPARAM>(mixer.mixerControl)), 1);
    EXPECT_EQ(volumePercent(), 20);
    // Another control of the mixer leaves the volume alone.
    other.set(mixer.mixerControl, 90 * 655);
    EXPECT_EQ(onMixerControlChange(&mixer, static_cast<LPARAM>(mixer.mixerControl + 1)), 0);
    EXPECT_EQ(volumePercent(), 20);
}

TEST_F(MixerTest, InternalModeOpensNoMixerAndDrivesTheEngine) {
    settings().Mode = kMixerMaster;
    openMixer(&mixer);
    takeEngineVolumes();
    // Switching to internal closes the open mixer and hands the volume to the engine.
    settings().Mode = kMixerInternal;
    volumePercent() = 45;
    openMixer(&mixer);
    EXPECT_EQ(mixer.mixer, nullptr);
    EXPECT_EQ(takeEngineVolumes(), std::vector<int>{45});
    EXPECT_EQ(getSystemVolume(&mixer), 45);
    volumePercent() = 70;
    setSystemVolume(&mixer, 70);
    EXPECT_EQ(takeEngineVolumes(), std::vector<int>{70});
    EXPECT_EQ(getSystemVolume(&mixer), 70);
}

}  // namespace
