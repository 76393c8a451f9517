// HTTP stream: an InputStream fed by a reader thread through a ring buffer.
#pragma once

#include "input/input_stream.h"

namespace quorbel {

// Why a radio stream ended without playing, or stopped; carried with the engine's
// "finished" state so that the player can say so. 0: it simply ended.
enum StreamFailure : int {
    kStreamEnded = 0,
    kStreamNoConnection = 1,   // refused, unreachable, or no answer in time
    kStreamRefused = 2,        // the server answered with an error status
    kStreamNotAudio = 3,       // nothing a decoder could play
    kStreamUntrusted = 4,      // a certificate the system does not trust
    kStreamTooManyRedirects = 5,
    kStreamDropped = 6,        // it played, dropped, and every reconnection failed
};

// Opens an "http://" or "https://" URL. notifyWindow (an HWND) receives the buffering
// notices and the station's titles. With reconnect 1 a stream that has played and then
// drops or stalls connects again by itself.
InputStream* openHttpStream(const char* url, void* notifyWindow, int reconnect = 0);

// The engine's way in: reconnecting, and the failure left where streamFailure finds it.
InputStream* openRadioStream(const char* url, void* notifyWindow);

// The failure of an HTTP stream (or one wrapped by openPrefixedStream), kStreamEnded for
// one that has none or is no HTTP stream.
int streamFailure(InputStream* stream);

// Internet handles and sockets the HTTP streams hold open right now (0 once every stream
// is closed and its reader has ended).
int liveHttpHandles();

}  // namespace quorbel
