// The input plug-in interface, version 2: the records an "in_*.dll" hands the host from
// winampGetInModule2 and the output record the host hands back. Plain C layout, shared
// by the bridge and the test plug-ins; pointer-wide handles stay void* so no windows.h.
//
// Threads: the host calls the input record's functions on the engine thread; the plug-in
// calls the output record's functions from its own decoding thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define PLUGIN_CALL __cdecl
#else
#define PLUGIN_CALL
#endif

typedef struct PluginOutputModule PluginOutputModule;

// The record an output module presents; the bridge fills one of its own.
struct PluginOutputModule {
    int version;  // the host's interface version (0x10)
    char* description;
    int id;
    void* mainWindow;       // host-filled
    void* libraryInstance;  // host-filled
    void(PLUGIN_CALL* config)(void* parent);
    void(PLUGIN_CALL* about)(void* parent);
    void(PLUGIN_CALL* init)(void);
    void(PLUGIN_CALL* quit)(void);
    // Returns the buffer length in ms or a positive value on success, -1 on failure.
    int(PLUGIN_CALL* open)(int sampleRate, int channels, int bitsPerSample, int bufferMs, int prebufferMs);
    void(PLUGIN_CALL* close)(void);
    // 0 when the bytes were taken, 1 when they cannot be written now.
    int(PLUGIN_CALL* write)(char* bytes, int length);
    // Bytes that a write can take now.
    int(PLUGIN_CALL* canWrite)(void);
    // Nonzero while written audio is still playing.
    int(PLUGIN_CALL* isPlaying)(void);
    int(PLUGIN_CALL* pause)(int paused);
    void(PLUGIN_CALL* setVolume)(int volume);
    void(PLUGIN_CALL* setPan)(int pan);
    // Drops what was written and restarts the clock at timeMs (after a seek).
    void(PLUGIN_CALL* flush)(int timeMs);
    int(PLUGIN_CALL* getOutputTime)(void);
    int(PLUGIN_CALL* getWrittenTime)(void);
};

// The record winampGetInModule2 returns. Fields marked host-filled are set by the host
// before it calls init; the rest belong to the plug-in.
typedef struct PluginInputModule {
    int version;
    char* description;
    void* mainWindow;       // host-filled
    void* libraryInstance;  // host-filled
    // Pairs of zero-terminated texts: extensions separated by ";", then a description;
    // an empty text ends the list.
    char* extensionList;
    int isSeekable;
    int usesOutputPlugin;  // 1: the plug-in writes its PCM through outputModule
    void(PLUGIN_CALL* config)(void* parent);
    void(PLUGIN_CALL* about)(void* parent);
    void(PLUGIN_CALL* init)(void);
    void(PLUGIN_CALL* quit)(void);
    void(PLUGIN_CALL* getFileInfo)(char* file, char* title, int* lengthMs);
    int(PLUGIN_CALL* infoBox)(char* file, void* parent);
    int(PLUGIN_CALL* isOurFile)(char* file);
    // 0 on success; the plug-in then decodes on a thread of its own.
    int(PLUGIN_CALL* play)(char* file);
    void(PLUGIN_CALL* pause)(void);
    void(PLUGIN_CALL* unpause)(void);
    int(PLUGIN_CALL* isPaused)(void);
    void(PLUGIN_CALL* stop)(void);
    int(PLUGIN_CALL* getLength)(void);      // ms
    int(PLUGIN_CALL* getOutputTime)(void);  // ms
    void(PLUGIN_CALL* setOutputTime)(int timeMs);
    void(PLUGIN_CALL* setVolume)(int volume);
    void(PLUGIN_CALL* setPan)(int pan);
    // Visualisation hooks, host-filled.
    void(PLUGIN_CALL* spectrumInit)(int maxLatencyMs, int sampleRate);
    void(PLUGIN_CALL* spectrumDeInit)(void);
    void(PLUGIN_CALL* spectrumAddPcmData)(char* pcm, int channels, int bitsPerSample, int timestampMs);
    int(PLUGIN_CALL* spectrumGetMode)(void);
    void(PLUGIN_CALL* spectrumAdd)(char* data, int timestampMs, int kind);
    void(PLUGIN_CALL* scopeAddPcmData)(char* pcm, int channels, int bitsPerSample, int timestampMs);
    int(PLUGIN_CALL* scopeGetMode)(int* spectrumChannels, int* waveChannels);
    void(PLUGIN_CALL* scopeAdd)(char* data, int timestampMs);
    void(PLUGIN_CALL* scopeSetInfo)(int sampleRate, int channels);
    // DSP hooks, host-filled.
    int(PLUGIN_CALL* dspIsActive)(void);
    int(PLUGIN_CALL* dspDoSamples)(short* samples, int frames, int bitsPerSample, int channels,
                                   int sampleRate);
    void(PLUGIN_CALL* equaliserSet)(int on, char* bands, int preamp);
    // Host-filled: the plug-in reports bit rate and format for display.
    int(PLUGIN_CALL* setInfo)(int bitrate, int sampleRate, int stereo, int synched);
    PluginOutputModule* outputModule;  // host-filled
} PluginInputModule;

// The one entry point the host looks up.
typedef PluginInputModule*(PLUGIN_CALL* PluginEntryPoint)(void);
#define PLUGIN_ENTRY_POINT_NAME "winampGetInModule2"

#ifdef __cplusplus
}
#endif
