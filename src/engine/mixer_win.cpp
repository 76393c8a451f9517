// The system mixer volume through the winmm mixer calls. The wave-out device opened in
// openMixer only names the mixer that belongs to the default output; it plays nothing.
// Since Vista the mixer's volume controls are this program's audio session volume, which
// wave-out and DirectSound streams share; Wine's reach only its wave-out streams (and its
// wave line none), so openMixer looks at what the control moves and the engine applies the
// volume itself to the outputs the control leaves alone.
#include "engine/mixer_win.h"

#include <audiopolicy.h>
#include <mmddk.h>
#include <mmdeviceapi.h>

#include "base/settings.h"
#include "engine/engine.h"
#include "engine/mixer_command.h"
#include "engine/mixer_volume.h"

namespace quorbel {

namespace {

constexpr DWORD kProbeRate = 44100;
constexpr WORD kProbeChannels = 2;
constexpr WORD kProbeBits = 16;
constexpr DWORD kUnanswered = 0xFFFFFFFF;  // no volume control holds this level

// The wave mapper opened only to have a device whose mixer we want.
class ProbeWaveOut {
public:
    ProbeWaveOut() {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = kProbeChannels;
        format.nSamplesPerSec = kProbeRate;
        format.wBitsPerSample = kProbeBits;
        format.nBlockAlign = kProbeChannels * kProbeBits / 8;
        format.nAvgBytesPerSec = kProbeRate * format.nBlockAlign;
        if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) device_ = nullptr;
    }
    ~ProbeWaveOut() {
        if (device_) waveOutClose(device_);
    }
    ProbeWaveOut(const ProbeWaveOut&) = delete;
    ProbeWaveOut& operator=(const ProbeWaveOut&) = delete;
    HWAVEOUT get() const { return device_; }

private:
    HWAVEOUT device_ = nullptr;
};

MIXERLINEA emptyLine() {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    return line;
}

bool lineInfo(HMIXER mixer, MIXERLINEA* line, DWORD how) {
    return mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), line, MIXER_OBJECTF_HMIXER | how) == MMSYSERR_NOERROR;
}

// The first source line of any destination whose target is wave-out. Some mixers (Wine's)
// do not look lines up by target, so the lines are walked the long way.
bool findWaveOutSource(HMIXER mixer, DWORD destinations, MIXERLINEA* out) {
    for (DWORD d = 0; d < destinations; ++d) {
        MIXERLINEA destination = emptyLine();
        destination.dwDestination = d;
        if (!lineInfo(mixer, &destination, MIXER_GETLINEINFOF_DESTINATION)) continue;
        for (DWORD s = 0; s < destination.cConnections; ++s) {
            *out = emptyLine();
            out->dwDestination = d;
            out->dwSource = s;
            if (lineInfo(mixer, out, MIXER_GETLINEINFOF_SOURCE) && out->Target.dwType == MIXERLINE_TARGETTYPE_WAVEOUT)
                return true;
        }
    }
    return false;
}

// The chosen line of the open mixer: the wave-out line or the speakers destination.
bool findLine(HMIXER mixer, int mode, MIXERLINEA* line) {
    *line = emptyLine();
    if (mode != kMixerWave) {
        line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        return lineInfo(mixer, line, MIXER_GETLINEINFOF_COMPONENTTYPE);
    }
    MIXERCAPSA caps{};
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    line->Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
    line->Target.wMid = caps.wMid;
    line->Target.wPid = caps.wPid;
    line->Target.vDriverVersion = caps.vDriverVersion;
    lstrcpynA(line->Target.szPname, caps.szPname, MAXPNAMELEN);
    return lineInfo(mixer, line, MIXER_GETLINEINFOF_TARGETTYPE) || findWaveOutSource(mixer, caps.cDestinations, line);
}

// The mixer of the default wave-out device. The mapper's handle names it on Windows;
// where it does not (Wine), the mapper's preferred device, else the first device, does.
HMIXER openDefaultMixer(HWAVEOUT mapper, HWND notifyWindow) {
    const DWORD_PTR callback = reinterpret_cast<DWORD_PTR>(notifyWindow);
    HMIXER mixer = nullptr;
    if (mapper && mixerOpen(&mixer, reinterpret_cast<UINT_PTR>(mapper), callback, 0,
                            MIXER_OBJECTF_HWAVEOUT | CALLBACK_WINDOW) == MMSYSERR_NOERROR)
        return mixer;
    DWORD preferred = WAVE_MAPPER;
    DWORD status = 0;
    waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), DRVM_MAPPER_PREFERRED_GET,
                   reinterpret_cast<DWORD_PTR>(&preferred), reinterpret_cast<DWORD_PTR>(&status));
    const UINT device = preferred < waveOutGetNumDevs() ? preferred : 0;
    if (mixerOpen(&mixer, device, callback, 0, MIXER_OBJECTF_WAVEOUT | CALLBACK_WINDOW) == MMSYSERR_NOERROR) return mixer;
    return nullptr;
}

DWORD findVolumeControl(HMIXER mixer, const MIXERLINEA& line) {
    MIXERCONTROLA control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
        return kNoMixerControl;
    return control.dwControlID;
}

// One channel value is set and read: it applies to every channel of the control.
MIXERCONTROLDETAILS oneChannel(const SystemMixer* m, MIXERCONTROLDETAILS_UNSIGNED* value) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = m->mixerControl;
    details.cChannels = 1;
    details.cbDetails = sizeof *value;
    details.paDetails = value;
    return details;
}

// The volume of this process's default audio session, where DirectSound streams play.
// Absent before Vista (no audio sessions: the mixer's controls are the hardware's then).
class DefaultSession {
public:
    DefaultSession() {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        uninitialise_ = SUCCEEDED(com);
        IMMDeviceEnumerator* devices = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&devices))))
            return;
        IMMDevice* device = nullptr;
        IAudioSessionManager* sessions = nullptr;
        if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
            SUCCEEDED(device->Activate(__uuidof(IAudioSessionManager), CLSCTX_ALL, nullptr,
                                       reinterpret_cast<void**>(&sessions)))) {
            const GUID defaultSession{};
            if (FAILED(sessions->GetSimpleAudioVolume(&defaultSession, FALSE, &volume_))) volume_ = nullptr;
        }
        if (sessions) sessions->Release();
        if (device) device->Release();
        devices->Release();
    }
    ~DefaultSession() {
        if (volume_) volume_->Release();
        if (uninitialise_) CoUninitialize();
    }
    DefaultSession(const DefaultSession&) = delete;
    DefaultSession& operator=(const DefaultSession&) = delete;
    bool present() const { return volume_ != nullptr; }
    float level() const {
        float v = -1.0f;
        if (volume_) volume_->GetMasterVolume(&v);
        return v;
    }

private:
    ISimpleAudioVolume* volume_ = nullptr;
    bool uninitialise_ = false;
};

DWORD readLevel(const SystemMixer* m);
void writeLevel(const SystemMixer* m, DWORD value);

// Which outputs the open control reaches. A control that does not hold a level (Wine's
// wave line) reaches none. Wave-out streams follow any working control; DirectSound
// streams follow it where moving it moves the default session (Windows) or where there are
// no sessions (the hardware mixer before Vista). The control is nudged by one step and put
// back at once, too short and too small to be heard.
void learnReach(SystemMixer* m) {
    m->reachedOutputs = 0;
    DefaultSession session;
    m->ownControl = session.present() ? 1 : 0;
    const DWORD level = readLevel(m);
    if (level == kUnanswered) return;
    m->reachedOutputs = outputBit(kOutputWaveMapper);
    if (!session.present()) {
        m->reachedOutputs |= outputBit(kOutputDirectSound);
        return;
    }
    const float before = session.level();
    writeLevel(m, level >= kMixerLevelPerPercent ? level - kMixerLevelPerPercent : level + kMixerLevelPerPercent);
    const float nudged = session.level();
    writeLevel(m, level);
    if (nudged != before) m->reachedOutputs |= outputBit(kOutputDirectSound);
}

// What the engine is told for the player's volume in the current mode.
void tellEngine(const SystemMixer* m) {
    postEngineVolume(m, volumePercent(), m->mixer ? m->reachedOutputs : 0);
}

bool reachesEveryOutput(const SystemMixer* m) {
    const uint32_t all = outputBit(kOutputWaveMapper) | outputBit(kOutputDirectSound);
    return (m->reachedOutputs & all) == all;
}

DWORD readLevel(const SystemMixer* m) {
    // A control that answers without filling the value in (Wine's wave line does) would
    // otherwise read as silence and pull the slider to 0.
    MIXERCONTROLDETAILS_UNSIGNED level{kUnanswered};
    MIXERCONTROLDETAILS details = oneChannel(m, &level);
    if (mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m->mixer), &details,
                                MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
        return kUnanswered;
    return level.dwValue;
}

void writeLevel(const SystemMixer* m, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED level{value};
    MIXERCONTROLDETAILS details = oneChannel(m, &level);
    mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m->mixer), &details,
                           MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

}  // namespace

void postEngineVolume(const SystemMixer* m, int v, uint32_t reached) {
    traceEngineCommand(ENGCMD_SET_VOLUME, static_cast<uintptr_t>(v), static_cast<intptr_t>(reached));
    PostThreadMessageA(m->engineThreadId, ENGCMD_SET_VOLUME, static_cast<WPARAM>(v), static_cast<LPARAM>(reached));
}

void closeMixer(SystemMixer* m) {
    if (m->mixer) mixerClose(m->mixer);
    m->mixer = nullptr;
    m->mixerControl = kNoMixerControl;
    m->reachedOutputs = 0;
}

void openMixer(SystemMixer* m) {
    closeMixer(m);
    const int mode = settings().Mode;
    if (mode == kMixerMaster || mode == kMixerWave) {
        ProbeWaveOut device;
        m->mixer = openDefaultMixer(device.get(), m->notifyWindow);  // none: the engine's own volume
        MIXERLINEA line;
        if (m->mixer && findLine(m->mixer, mode, &line)) m->mixerControl = findVolumeControl(m->mixer, line);
        if (m->mixer) learnReach(m);
        // The player's volume is the control's: the slider shows it and the outputs the
        // control does not reach play at it.
        if (m->mixer) volumePercent() = getSystemVolume(m);
    }
    tellEngine(m);
}

void switchMixerMode(SystemMixer* m) {
    if (m->mixer && m->ownControl && readLevel(m) != kUnanswered) writeLevel(m, mixerLevelForVolume(kFullVolume));
    closeMixer(m);
    const int mode = settings().Mode;
    if (mode != kMixerMaster && mode != kMixerWave) {
        openMixer(m);
        return;
    }
    // The control takes the volume the user had, then the engine learns what it reaches.
    const int kept = volumePercent();
    openMixer(m);
    if (m->mixer && readLevel(m) != kUnanswered) {
        writeLevel(m, mixerLevelForVolume(kept));
        volumePercent() = getSystemVolume(m);
    } else {
        volumePercent() = kept;
    }
    tellEngine(m);
}

void setSystemVolume(SystemMixer* m, int v) {
    volumePercent() = v;  // the callers' own value: what the slider shows from now on
    if (!m->mixer) {
        tellEngine(m);
        return;
    }
    writeLevel(m, mixerLevelForVolume(v));
    if (!reachesEveryOutput(m)) tellEngine(m);
}

int getSystemVolume(const SystemMixer* m) {
    if (!m->mixer) return volumePercent();
    const DWORD level = readLevel(m);
    return level == kUnanswered ? volumePercent() : volumeForMixerLevel(level);
}

int onMixerControlChange(SystemMixer* m, LPARAM controlId) {
    if (!m->mixer || static_cast<DWORD>(controlId) != m->mixerControl) return 0;
    const int before = volumePercent();
    volumePercent() = getSystemVolume(m);
    if (volumePercent() != before && !reachesEveryOutput(m)) tellEngine(m);
    return 1;
}

}  // namespace quorbel
