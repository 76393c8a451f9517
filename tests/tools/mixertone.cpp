// mixertone: plays a tone at each given player volume through the system mixer code, so
// a recording of the sink shows what the volume does to real sound.
//   mixertone MODE VOLUME...   (MODE as the "Mode" setting: Master, wave, internal)
//   prints "mode M control C" and then "volume V reads R" for each volume.
#include <windows.h>

#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/settings.h"
#include "base/settings_values.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr int kToneAmplitude = 16000;
constexpr double kToneHz = 440.0;
constexpr DWORD kToneFrames = kRate;  // one second per volume
constexpr DWORD kGapMs = 400;         // silence between tones marks where each starts
constexpr DWORD kPollMs = 10;
constexpr DWORD kPlayTimeoutMs = 10000;
constexpr DWORD kLeadInMs = 1500;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

int main(int argc, char** argv) {
    using namespace quorbel;
    if (argc < 3) return 2;
    settings().Mode = parseMixerMode(argv[1]);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SystemMixer mixer;
    mixer.engineThreadId = GetCurrentThreadId();
    mixer.notifyWindow = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    openMixer(&mixer);
    std::printf("mode %d control %s\n", settings().Mode, mixer.mixer ? "found" : "none");

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kRate * 4;
    HWAVEOUT out = nullptr;
    if (waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return 1;
    std::vector<short> tone(kToneFrames * 2);
    for (DWORD i = 0; i < kToneFrames; ++i)
        tone[2 * i] = tone[2 * i + 1] = static_cast<short>(kToneAmplitude * std::sin(kTwoPi * kToneHz * i / kRate));

    // Each tone is followed by silence, and the next volume is set only once the device
    // reports the tone as played: a done flag only means the sound server took the data,
    // and a volume change would still reach the part it holds.
    std::vector<short> silence(kRate * kGapMs / 1000 * 2);
    DWORD framesQueued = 0;
    // A lead-in of silence: the sound server may skip the first part of a new stream.
    std::vector<short> leadIn(kRate * kLeadInMs / 1000 * 2);
    WAVEHDR lead{};
    lead.lpData = reinterpret_cast<LPSTR>(leadIn.data());
    lead.dwBufferLength = static_cast<DWORD>(leadIn.size() * sizeof(short));
    waveOutPrepareHeader(out, &lead, sizeof lead);
    waveOutWrite(out, &lead, sizeof lead);
    framesQueued += static_cast<DWORD>(leadIn.size() / 2);
    for (int a = 2; a < argc; ++a) {
        const int volume = std::atoi(argv[a]);
        volumePercent() = volume;
        setSystemVolume(&mixer, volume);
        std::printf("volume %d reads %d\n", volume, getSystemVolume(&mixer));
        std::fflush(stdout);
        WAVEHDR headers[2]{};
        headers[0].lpData = reinterpret_cast<LPSTR>(tone.data());
        headers[0].dwBufferLength = static_cast<DWORD>(tone.size() * sizeof(short));
        headers[1].lpData = reinterpret_cast<LPSTR>(silence.data());
        headers[1].dwBufferLength = static_cast<DWORD>(silence.size() * sizeof(short));
        for (WAVEHDR& h : headers) {
            waveOutPrepareHeader(out, &h, sizeof h);
            waveOutWrite(out, &h, sizeof h);
        }
        const DWORD toneEnd = framesQueued + kToneFrames;
        framesQueued += kToneFrames + static_cast<DWORD>(silence.size() / 2);
        const DWORD start = GetTickCount();
        for (;;) {
            MMTIME played{};
            played.wType = TIME_SAMPLES;
            waveOutGetPosition(out, &played, sizeof played);
            if (played.wType == TIME_SAMPLES && played.u.sample >= toneEnd) break;
            if (GetTickCount() - start > kPlayTimeoutMs) break;
            Sleep(kPollMs);
        }
        for (WAVEHDR& h : headers) {
            while (!(h.dwFlags & WHDR_DONE)) Sleep(kPollMs);
            waveOutUnprepareHeader(out, &h, sizeof h);
        }
    }
    waveOutUnprepareHeader(out, &lead, sizeof lead);
    waveOutClose(out);
    closeMixer(&mixer);
    return 0;
}
