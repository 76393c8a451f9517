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
#include "engine/modules.h"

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

// The engine's end: ENGCMD_SET_VOLUME values posted to this thread, in order, and the
// outputs the last one said the mixer reaches.
uint32_t lastReached = 0;
std::vector<int> takeEngineVolumes() {
    std::vector<int> got;
    MSG msg;
    while (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), ENGCMD_SET_VOLUME, ENGCMD_SET_VOLUME, PM_REMOVE)) {
        got.push_back(static_cast<int>(msg.wParam));
        lastReached = static_cast<uint32_t>(msg.lParam);
    }
    return got;
}

// What each output plays at after the posted volumes, as the engine applies them.
int heardOn(int output, const std::vector<int>& posted) {
    return posted.empty() ? -1 : outputVolumeFor(output, posted.back(), lastReached);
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
    // Wave-out streams follow the master control, so the engine plays them at full level.
    const std::vector<int> posted = takeEngineVolumes();
    EXPECT_EQ(heardOn(kOutputWaveMapper, posted), kFullVolume);
    RecordProperty("master_reaches_directsound", (lastReached & outputBit(kOutputDirectSound)) ? 1 : 0);
    OtherProgram other(mixerIdOf(mixer.mixer));
    checkLevels(&mixer, other);
    // An output the control does not reach (DirectSound under Wine) gets the volume from the
    // engine instead; one it reaches stays at full.
    volumePercent() = 30;
    setSystemVolume(&mixer, 30);
    const std::vector<int> after = takeEngineVolumes();
    if (lastReached & outputBit(kOutputDirectSound)) {
        EXPECT_TRUE(after.empty());
    } else {
        EXPECT_EQ(heardOn(kOutputDirectSound, after), 30);
        EXPECT_EQ(heardOn(kOutputWaveMapper, after), kFullVolume);
    }
}

TEST_F(MixerTest, WaveModeFindsTheWaveOutLine) {
    settings().Mode = kMixerWave;
    volumePercent() = 40;
    openMixer(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    ASSERT_NE(mixer.mixerControl, kNoMixerControl);
    const std::vector<int> posted = takeEngineVolumes();
    ASSERT_FALSE(posted.empty());
    OtherProgram other(mixerIdOf(mixer.mixer));
    // Wine's wave line has a volume control that neither keeps nor reports a level; there
    // the player's volume must stay as it is instead of reading as silence.
    other.set(mixer.mixerControl, 1234);
    const bool holdsLevels = other.get(mixer.mixerControl) == 1234;
    RecordProperty("wave_control_holds_levels", holdsLevels ? 1 : 0);
    if (holdsLevels) {
        checkLevels(&mixer, other);
    } else {
        // A control that does nothing reaches no output: the engine applies the volume.
        EXPECT_EQ(heardOn(kOutputWaveMapper, posted), 40);
        EXPECT_EQ(heardOn(kOutputDirectSound, posted), 40);
        volumePercent() = 80;
        setSystemVolume(&mixer, 80);
        EXPECT_EQ(getSystemVolume(&mixer), 80);
        EXPECT_EQ(heardOn(kOutputWaveMapper, takeEngineVolumes()), 80);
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

// The options dialog's mode change: the volume the user hears and the slider shows stays,
// the engine is sent that volume, and this program's own control is given back full.
TEST_F(MixerTest, SwitchingModesKeepsTheVolumeHeard) {
    settings().Mode = kMixerMaster;
    volumePercent() = 40;
    openMixer(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    setSystemVolume(&mixer, 40);
    const DWORD control = mixer.mixerControl;
    const int own = mixer.ownControl;
    OtherProgram other(mixerIdOf(mixer.mixer));
    takeEngineVolumes();

    settings().Mode = kMixerInternal;
    switchMixerMode(&mixer);
    EXPECT_EQ(mixer.mixer, nullptr);
    EXPECT_EQ(volumePercent(), 40);
    const std::vector<int> internal = takeEngineVolumes();
    EXPECT_EQ(heardOn(kOutputWaveMapper, internal), 40);
    EXPECT_EQ(heardOn(kOutputDirectSound, internal), 40);
    RecordProperty("own_control", own);
    if (own) {
        EXPECT_EQ(other.get(control), 65500u);  // else the whole system's: left alone
    }

    volumePercent() = 25;
    settings().Mode = kMixerMaster;
    switchMixerMode(&mixer);
    ASSERT_NE(mixer.mixer, nullptr);
    EXPECT_EQ(volumePercent(), 25);
    EXPECT_EQ(other.get(mixer.mixerControl), 25u * 655u);
    const std::vector<int> master = takeEngineVolumes();
    EXPECT_EQ(heardOn(kOutputWaveMapper, master), kFullVolume);
    EXPECT_EQ(heardOn(kOutputDirectSound, master), (lastReached & outputBit(kOutputDirectSound)) ? 100 : 25);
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
