// The system mixer volume through the winmm mixer calls. The wave-out device opened in
// openMixer only names the mixer that belongs to the default output; it plays nothing.
#include "engine/mixer_win.h"

#include <mmddk.h>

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

}  // namespace

void postEngineVolume(const SystemMixer* m, int v) {
    traceEngineCommand(ENGCMD_SET_VOLUME, static_cast<uintptr_t>(v), 0);
    PostThreadMessageA(m->engineThreadId, ENGCMD_SET_VOLUME, static_cast<WPARAM>(v), 0);
}

void closeMixer(SystemMixer* m) {
    if (m->mixer) mixerClose(m->mixer);
    m->mixer = nullptr;
    m->mixerControl = kNoMixerControl;
}

void openMixer(SystemMixer* m) {
    closeMixer(m);
    const int mode = settings().Mode;
    if (mode != kMixerMaster && mode != kMixerWave) {
        postEngineVolume(m, volumePercent());
        return;
    }
    ProbeWaveOut device;
    HMIXER mixer = openDefaultMixer(device.get(), m->notifyWindow);
    if (!mixer) return;  // no mixer: the volume falls back to the engine's own
    m->mixer = mixer;
    MIXERLINEA line;
    if (findLine(mixer, mode, &line)) m->mixerControl = findVolumeControl(mixer, line);
    // The engine plays at full level and the system control does the rest.
    postEngineVolume(m, kFullVolume);
}

void setSystemVolume(SystemMixer* m, int v) {
    if (!m->mixer) {
        postEngineVolume(m, volumePercent());
        return;
    }
    MIXERCONTROLDETAILS_UNSIGNED level{mixerLevelForVolume(v)};
    MIXERCONTROLDETAILS details = oneChannel(m, &level);
    mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m->mixer), &details,
                           MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

int getSystemVolume(const SystemMixer* m) {
    if (!m->mixer) return volumePercent();
    // A control that answers without filling the value in (Wine's wave line does) would
    // otherwise read as silence and pull the slider to 0.
    MIXERCONTROLDETAILS_UNSIGNED level{kUnanswered};
    MIXERCONTROLDETAILS details = oneChannel(m, &level);
    if (mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(m->mixer), &details,
                                MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR ||
        level.dwValue == kUnanswered)
        return volumePercent();
    return volumeForMixerLevel(level.dwValue);
}

int onMixerControlChange(SystemMixer* m, LPARAM controlId) {
    if (!m->mixer || static_cast<DWORD>(controlId) != m->mixerControl) return 0;
    volumePercent() = getSystemVolume(m);
    return 1;
}

}  // namespace quorbel
