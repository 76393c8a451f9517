// The floor for playing through DirectSound: the smallest program that plays a 16-bit PCM
// WAV file the way the player's DirectSound output does (one looping secondary buffer of
// the same size and flags, refilled up to the play cursor at the same cadence) and does
// nothing else: no window, no decoding, no notes. With --window it instead shows one
// window for a moment and ends: the minimal program whose start the player's is timed beside.
// dsound.h needs WAVEFORMATEX from mmsystem.h, which needs windows.h.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
// clang-format on

#include <cstdint>
#include <cstring>

#include "output/dsound_ring.h"

namespace {

using quorbel::kDsoundBufferBytes;

constexpr UINT kWindowShownMs = 300;
constexpr char kWindowClass[] = "QuorbelBenchFloorWindow";

LRESULT CALLBACK windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER) DestroyWindow(w);
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(w, m, wp, lp);
}

int showWindowOnce() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "floor", WS_POPUP, 300, 300, 200, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    SetTimer(w, 1, kWindowShownMs, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// The "fmt " chunk's format and the file positioned at the start of the "data" bytes.
bool openWav(HANDLE f, WAVEFORMATEX* format, DWORD* dataBytes) {
    char riff[12];
    DWORD got = 0;
    if (!ReadFile(f, riff, sizeof riff, &got, nullptr) || got != sizeof riff || std::memcmp(riff, "RIFF", 4) ||
        std::memcmp(riff + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    for (;;) {
        char head[8];
        if (!ReadFile(f, head, sizeof head, &got, nullptr) || got != sizeof head) return false;
        DWORD size;
        std::memcpy(&size, head + 4, 4);
        if (!std::memcmp(head, "fmt ", 4) && size >= 16) {
            PCMWAVEFORMAT pcm{};
            if (!ReadFile(f, &pcm, sizeof pcm, &got, nullptr) || got != sizeof pcm) return false;
            SetFilePointer(f, LONG(size - sizeof pcm + (size & 1)), nullptr, FILE_CURRENT);
            *format = WAVEFORMATEX{pcm.wf.wFormatTag, pcm.wf.nChannels, pcm.wf.nSamplesPerSec,
                                   pcm.wf.nAvgBytesPerSec, pcm.wf.nBlockAlign, pcm.wBitsPerSample, 0};
            haveFormat = format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16;
        } else if (!std::memcmp(head, "data", 4)) {
            *dataBytes = size;
            return haveFormat;
        } else {
            SetFilePointer(f, LONG(size + (size & 1)), nullptr, FILE_CURRENT);
        }
    }
}

// Writes `bytes` at `offset`, read from the file; silence past its end. False when the
// file has nothing more.
bool refill(IDirectSoundBuffer* buffer, HANDLE f, DWORD* left, DWORD offset, DWORD bytes) {
    void* p[2] = {};
    DWORD n[2] = {};
    if (FAILED(buffer->Lock(offset, bytes, &p[0], &n[0], &p[1], &n[1], 0))) return false;
    for (int i = 0; i < 2; ++i) {
        if (!p[i]) continue;
        DWORD want = n[i] < *left ? n[i] : *left, got = 0;
        if (want) ReadFile(f, p[i], want, &got, nullptr);
        *left -= got;
        std::memset(static_cast<char*>(p[i]) + got, 0, n[i] - got);
    }
    buffer->Unlock(p[0], n[0], p[1], n[1]);
    return true;
}

int play(const char* path) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    WAVEFORMATEX format{};
    DWORD left = 0;
    if (f == INVALID_HANDLE_VALUE || !openWav(f, &format, &left)) return 2;
    IDirectSound* device = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &device, nullptr)) ||
        FAILED(device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_NORMAL)))
        return 3;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = kDsoundBufferBytes;
    desc.lpwfxFormat = &format;
    if (FAILED(device->CreateSoundBuffer(&desc, &buffer, nullptr))) return 3;
    refill(buffer, f, &left, 0, kDsoundBufferBytes);
    DWORD written = 0;  // where the next refill starts
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    timeBeginPeriod(quorbel::kDsoundTickResolutionMs);
    // After the file's end: one more lap of silence written, then the buffer played out.
    DWORD silentFor = 0;
    const DWORD tick = quorbel::dsoundTickMs(format.nAvgBytesPerSec);
    while (silentFor < kDsoundBufferBytes) {
        Sleep(tick);
        DWORD playAt = 0, writeAt = 0;
        if (FAILED(buffer->GetCurrentPosition(&playAt, &writeAt))) break;
        const DWORD room = (playAt - written) & (kDsoundBufferBytes - 1);
        if (!room) continue;
        if (!left) silentFor += room;
        refill(buffer, f, &left, written, room);
        written = playAt;
    }
    timeEndPeriod(quorbel::kDsoundTickResolutionMs);
    buffer->Stop();
    buffer->Release();
    device->Release();
    CloseHandle(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0) return showWindowOnce();
    if (argc < 2) return 2;
    return play(argv[1]);
}
