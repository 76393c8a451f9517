// How fast the engine thread answers: the round trip of one ENGCMD_ECHO, and a burst of
// seeks coalesced while idle. A plain Windows program, timed under Wine.
#include <windows.h>

#include <cstdio>

#include "engine/engine.h"

using namespace quorbel;

namespace {

constexpr int kRoundTrips = 2000;
constexpr int kBurst = 5000;

// Waits for the echo carrying `value`, dropping any other notification.
void awaitEcho(WPARAM value) {
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == ENGNOTE_ECHO && m.wParam == value) return;
    }
}

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return double(now.QuadPart - start.QuadPart) * 1000.0 / double(freq.QuadPart);
}

}  // namespace

int main() {
    HWND window = CreateWindowExA(0, "STATIC", "bench", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EngineHandle* engine = createEngine(window);
    LARGE_INTEGER start;

    QueryPerformanceCounter(&start);
    for (int i = 0; i < kRoundTrips; ++i) {
        postEngineCommand(engine, ENGCMD_ECHO, uintptr_t(i), 0);
        awaitEcho(WPARAM(i));
    }
    std::printf("echo round trip: %.1f us\n", millisecondsSince(start) * 1000.0 / kRoundTrips);

    QueryPerformanceCounter(&start);
    for (int i = 0; i < kBurst; ++i) postEngineCommand(engine, ENGCMD_SEEK, uintptr_t(i), kBurst);
    postEngineCommand(engine, ENGCMD_ECHO, 0xBEEF, 0);
    awaitEcho(0xBEEF);
    std::printf("burst of %d seeks while idle: %.2f ms (%.2f us each)\n", kBurst, millisecondsSince(start),
                millisecondsSince(start) * 1000.0 / kBurst);

    destroyEngine(engine);
    DestroyWindow(window);
    return 0;
}
