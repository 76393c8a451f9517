// The WAV file writer driven the way the engine drives it, with the file-name prompt
// replaced: header and samples on disk, cancel, retry, pause, and engine commands posted
// while a modal prompt runs.
#include "output/wav_writer_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/module_registry.h"
#include "output/pcm_source.h"

using namespace quorbel;
using namespace quorbel::test;

namespace {

// Runs the WAV writer module on a scripted source and checks both the file it leaves and the
// messages left on the thread. A test builds a Writer, which resets the shared script and installs
// the replaced prompt, then fills the script, calls open and pumps, directly or through run. That
// order matters, because answers set before the Writer exists would be wiped. The prompt runs
// inside a pump, so the modal tests use a second thread to post to the pumping thread meanwhile.
// Files are read back only after close.
constexpr int kMaxPumps = 10000;
// These lie in the application message range, which starts at 0x8000, and inside the 0x8001 to
// 0x800F filter the tests use to read the queue back. A command added outside that filter would
// not be seen there.
constexpr UINT kCmdQuit = 0x8001, kCmdOpen = 0x8002, kCmdStop = 0x8005, kCmdEcho = 0x8009;

// What the replaced prompt answers, one entry per call; past the end it cancels.
struct PromptScript {
    std::vector<std::string> answers;
    // Gets one entry per scripted call, so its size also serves as the call counter.
    std::vector<std::string> suggestions;
    void (*during)() = nullptr;  // runs inside the prompt (a modal loop, say)
} gScript;

// The buffer works both ways: it arrives holding the suggested name and leaves holding the answer.
// The suggestion is recorded before the hook runs and before the buffer is overwritten. On the
// first call the list has size 1, so answer 0 is used; a return of 0 means cancel.
int scriptedPrompt(char* name, uint32_t capacity) {
    gScript.suggestions.emplace_back(name);
    if (gScript.during) gScript.during();
    const size_t call = gScript.suggestions.size() - 1;
    if (call >= gScript.answers.size()) return 0;
    lstrcpynA(name, gScript.answers[call].c_str(), static_cast<int>(capacity));
    return 1;
}

std::string gActivePath;
void activePath(char* path, uint32_t capacity) {
    lstrcpynA(path, gActivePath.c_str(), static_cast<int>(capacity));
}

// The process id keeps test programs running side by side apart. The result of CreateDirectoryA is
// ignored, so a folder left by an earlier test in the same process is simply used again.
// RemoveDirectoryA removes only an empty folder, which is why the tests delete their file first.
std::string tempFolder() {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string d = std::string(dir) + "quorbel-wav-writer-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

struct Writer {
    OutputModule out{};
    EqualiserStage eq{};
    Writer() {
        // The script and path are globals, so they are reset here to keep one test's answers out
        // of the next.
        gScript = PromptScript{};
        gActivePath.clear();
        setWavFilePrompt(scriptedPrompt);
        setWavWriterPathSource(activePath);
        initWavWriterOutput(&out);
        initEqualiserStage(&eq);
    }
    ~Writer() {
        // The output goes first because open handed it a pointer to the equaliser stage.
        if (out.state) out.close(&out);
        eq.release(&eq);
        setWavFilePrompt(nullptr);
        setWavWriterPathSource(nullptr);
    }
    // The stage is set up for the track's format and the decoder is attached before the output
    // opens. Only pointers to the source's parts are passed on, so the source must stay alive
    // while the writer is pumped.
    void open(PcmSource& src) {
        eq.setup(&eq, src.info.sampleRate, src.info.sixteenBit);
        out.decoder = &src.module;
        out.open(&out, &src.info, &eq);
    }
    // Pumps while the writer keeps signalling itself, as the engine would.
    void run() {
        // Ends when the writer drops its decoder or a pump leaves the wake event unset. The zero
        // timeout only polls, and kMaxPumps keeps a writer that signals forever from hanging the
        // test.
        for (int i = 0; i < kMaxPumps && out.decoder; ++i) {
            out.pump(&out);
            if (WaitForSingleObject(out.wakeEvent, 0) != WAIT_OBJECT_0) break;
        }
    }
};

void tone(PcmSource& src, StreamInfo info, uint32_t bytes) {
    src.info = info;
    src.pcm.resize(bytes);
    // Without the second term the pattern would repeat every 256 bytes, and a block written twice
    // or misplaced could go unnoticed. Byte 0 is 0, while byte 512 is 3584 + 1, which is 1 after
    // truncation.
    for (uint32_t i = 0; i < bytes; ++i) src.pcm[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
}

TEST(WavWriter, WritesTheHeaderAndEveryByteWithTheSizesActuallyWritten) {
    struct Row {
        const char* name;
        StreamInfo info;
        uint32_t bytes;
        // Block align is channels times bytes per sample, and the byte rate is that times the
        // sample rate: 2 * 2 = 4 and 4 * 44100 = 176400.
        uint32_t channels, bits, blockAlign, bytesPerSecond;
    } rows[] = {
        {"3 s CD", {3, 1411, 44100, 1, 1}, 3 * 176400, 2, 16, 4, 176400},
        {"says 3 s, delivers 1", {3, 1411, 44100, 1, 1}, 176400, 2, 16, 4, 176400},
        {"8-bit mono, odd length", {2, 64, 8000, 0, 0}, 8001, 1, 8, 1, 8000},
    };
    const std::string dir = tempFolder();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = dir + "\\out.wav";
        Writer w;
        gScript.answers = {path};
        PcmSource src;
        tone(src, r.info, r.bytes);
        src.maxChunk = 10000;
        w.open(src);
        w.run();
        EXPECT_EQ(w.out.decoder, nullptr);
        EXPECT_EQ(src.closeCalls, 1);
        w.out.close(&w.out);
        const std::vector<unsigned char> f = readFile(path);
        const uint32_t pad = r.bytes & 1;
        // The header takes 12 bytes for RIFF, 8 + 18 for the format chunk and 8 for the data chunk
        // header, 46 in all. The assert stops the test before the fixed offsets below could read
        // past a short file.
        ASSERT_EQ(f.size(), 46u + r.bytes + pad);
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes but counts the pad byte; the data size
        // leaves the pad out. For 8001 bytes that gives 8040 here, 8001 at offset 42 and a file of
        // 8048.
        EXPECT_EQ(le32(&f[4]), 38u + r.bytes + pad);
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32(&f[16]), 18u);
        EXPECT_EQ(le16(&f[20]), 1u);
        EXPECT_EQ(le16(&f[22]), r.channels);
        EXPECT_EQ(le32(&f[24]), static_cast<uint32_t>(r.info.sampleRate));
        EXPECT_EQ(le32(&f[28]), r.bytesPerSecond);
        EXPECT_EQ(le16(&f[32]), r.blockAlign);
        EXPECT_EQ(le16(&f[34]), r.bits);
        EXPECT_EQ(std::string(f.begin() + 38, f.begin() + 42), "data");
        EXPECT_EQ(le32(&f[42]), r.bytes);
        EXPECT_TRUE(std::equal(src.pcm.begin(), src.pcm.end(), f.begin() + 46)) << "samples pass unchanged";
        DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(dir.c_str());
}

TEST(WavWriter, AnEqualisedTrackReachesTheFileThroughTheStage) {
    // Flat bands switched on: the file holds the track 256 frames late, its length unchanged.
    const std::string dir = tempFolder();
    const std::string path = dir + "\\equalised.wav";
    Writer w;
    gScript.answers = {path};
    EqualiserSettings flat{.active = 1, .bands = {}};
    int changed = 0;
    w.eq.setBands(&w.eq, &flat, &changed);
    PcmSource src;
    ASSERT_TRUE(loadWav(src, fixture("tone-44k-stereo.wav")));
    w.open(src);
    w.run();
    w.out.close(&w.out);
    const std::vector<unsigned char> f = readFile(path);
    // 256 frames of 16-bit stereo, 4 bytes each, make 1024 bytes.
    constexpr size_t kDelayBytes = 256 * 4;
    ASSERT_EQ(f.size(), 46 + src.pcm.size());
    EXPECT_EQ(le32(&f[42]), src.pcm.size());
    EXPECT_TRUE(
        std::all_of(f.begin() + 46, f.begin() + 46 + kDelayBytes, [](unsigned char b) { return b == 0; }));
    // As the length is unchanged, the delay pushes the track's last 1024 bytes out of the file, so
    // only the part before them is compared.
    EXPECT_TRUE(std::equal(f.begin() + 46 + kDelayBytes, f.end(), src.pcm.begin()));
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(WavWriter, SuggestsTheTracksNameAndAsksAgainWhenTheFileCannotBeMade) {
    const std::string dir = tempFolder();
    const std::string path = dir + "\\second.wav";
    Writer w;
    gActivePath = "C:\\music\\two.dots.mp3";
    // The first answer names a folder that does not exist, so creating the file fails and the
    // writer has to prompt again.
    gScript.answers = {dir + "\\no such folder\\first.wav", path};
    PcmSource src;
    tone(src, {1, 0, 44100, 1, 1}, 4000);
    w.open(src);
    w.run();
    ASSERT_EQ(gScript.suggestions.size(), 2u);
    // Only the last extension is replaced; the earlier dot stays in the name.
    EXPECT_EQ(gScript.suggestions[0], "C:\\music\\two.dots.wav");
    EXPECT_EQ(gScript.suggestions[1], dir + "\\no such folder\\first.wav");
    w.out.close(&w.out);
    EXPECT_EQ(readFile(path).size(), 46u + 4000u);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(WavWriter, CancelDecodesNothingAndLeavesTheEngineWaiting) {
    Writer w;
    gActivePath = "http://radio.example/live";
    PcmSource src;
    tone(src, {0, 128, 44100, 1, 1}, 4000);
    w.open(src);
    w.out.pump(&w.out);
    ASSERT_EQ(gScript.suggestions.size(), 1u);
    EXPECT_EQ(gScript.suggestions[0], "Stream.wav");
    EXPECT_EQ(src.decodeCalls, 0);
    // The decoder stays attached after a cancel, yet the wake event stays unset, so an engine
    // waiting on it does not spin.
    EXPECT_EQ(w.out.decoder, &src.module);
    EXPECT_EQ(WaitForSingleObject(w.out.wakeEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(w.out.isDrained(&w.out), 1);
}

TEST(WavWriter, PauseStopsTheSelfSignallingAndResumeSignalsOnce) {
    const std::string dir = tempFolder();
    const std::string path = dir + "\\paused.wav";
    Writer w;
    gScript.answers = {path};
    PcmSource src;
    tone(src, {1, 0, 44100, 1, 1}, 100000);
    src.maxChunk = 1000;
    w.open(src);
    w.out.pump(&w.out);
    // This wait also takes the first pump's signal, so the check after the paused pump cannot
    // mistake it for a new one.
    EXPECT_EQ(WaitForSingleObject(w.out.wakeEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    w.out.setPause(&w.out, 1);
    w.out.pump(&w.out);
    EXPECT_EQ(WaitForSingleObject(w.out.wakeEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    w.out.setPause(&w.out, 0);
    EXPECT_EQ(WaitForSingleObject(w.out.wakeEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    w.out.close(&w.out);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
}

// --- engine commands while the prompt's modal loop runs -----------------------------

constexpr char kBoxCaption[] = "Quorbel writer test prompt";
DWORD gWriterThread = 0;
// Allocated by the posting thread; the test reads it only after that thread has ended, and frees
// it.
char* gOpenText = nullptr;

// A modal loop on the writer's thread, like the save dialog's.
void modalBox() {
    // The result is ignored, so however the box closes, scriptedPrompt still gives its answer and
    // the quit among the commands does not turn into a cancel here.
    MessageBoxA(nullptr, "choose", kBoxCaption, MB_OK);
}

// From another thread: once the box is up, post commands to the writer's thread, then
// close the box with a posted message, which the modal loop takes only after the commands.
DWORD WINAPI postWhileOpen(void*) {
    HWND box = nullptr;
    // Up to 400 tries 25 ms apart, about 10 seconds. "#32770" is the window class of system
    // dialogs, message boxes included.
    for (int i = 0; i < 400 && !box; ++i) {
        box = FindWindowA("#32770", kBoxCaption);
        if (!box) Sleep(25);
    }
    if (!box) return 1;
    gOpenText = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 16));
    lstrcpyA(gOpenText, "next.mp3");
    // Thread messages have no window, so a modal loop that merely dispatches them loses them. That
    // is the loss this test looks for.
    PostThreadMessageA(gWriterThread, kCmdStop, 0, 0);
    PostThreadMessageA(gWriterThread, kCmdOpen, reinterpret_cast<WPARAM>(gOpenText), 0);
    PostThreadMessageA(gWriterThread, kCmdEcho, 301, 7);
    PostThreadMessageA(gWriterThread, kCmdQuit, 0, 0);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}

TEST(WavWriter, CommandsPostedWhileThePromptIsOpenAreHandledInOrderAfterIt) {
    const std::string dir = tempFolder();
    const std::string path = dir + "\\held.wav";
    Writer w;
    gScript.answers = {path};
    gScript.during = modalBox;
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before anyone posts
    // Must be set before the thread starts, since the poster reads it without any other
    // synchronisation.
    gWriterThread = GetCurrentThreadId();
    HANDLE poster = CreateThread(nullptr, 0, postWhileOpen, nullptr, 0, nullptr);
    PcmSource src;
    tone(src, {1, 0, 44100, 1, 1}, 4000);
    w.open(src);
    w.out.pump(&w.out);
    WaitForSingleObject(poster, INFINITE);
    DWORD posterResult = 1;
    GetExitCodeThread(poster, &posterResult);
    CloseHandle(poster);
    ASSERT_EQ(posterResult, 0u) << "the modal prompt never appeared";

    struct Expected {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {{kCmdStop, 0, 0},
                    {kCmdOpen, reinterpret_cast<WPARAM>(gOpenText), 0},
                    {kCmdEcho, 301, 7},
                    {kCmdQuit, 0, 0}};
    // A window handle of -1 limits PeekMessageA to messages posted to the thread itself, so
    // leftover window messages do not disturb the count.
    std::vector<MSG> got;
    while (PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0x8001, 0x800F, PM_REMOVE)) got.push_back(m);
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(got[i].lParam, expected[i].lParam);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(got[1].wParam), "next.mp3");
    HeapFree(GetProcessHeap(), 0, gOpenText);
    // Writing went on after the prompt: the file holds the whole track.
    w.run();
    w.out.close(&w.out);
    EXPECT_EQ(readFile(path).size(), 46u + 4000u);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
}

// Closing the player while the dialog is open: ENGCMD_QUIT cancels the prompt, and the
// commands still reach the engine after it.
DWORD WINAPI postQuitWhileOpen(void*) {
    HWND box = nullptr;
    for (int i = 0; i < 400 && !box; ++i) {
        box = FindWindowA("#32770", kBoxCaption);
        if (!box) Sleep(25);
    }
    if (!box) return 1;
    PostThreadMessageA(gWriterThread, kCmdStop, 0, 0);
    // Unlike postWhileOpen, nothing is posted to the box itself, so the quit command has to be
    // what closes it.
    PostThreadMessageA(gWriterThread, kCmdQuit, 0, 0);
    return 0;
}

int gBoxAnswer = 0;
void modalBoxAnswer() {
    // The Cancel button matters: a box with only OK reports IDOK even when it is dismissed, and
    // the test could not tell a cancel from a choice.
    gBoxAnswer = MessageBoxA(nullptr, "choose", kBoxCaption, MB_OKCANCEL);
}

int answeringPrompt(char* name, uint32_t capacity) {
    modalBoxAnswer();
    if (gBoxAnswer != IDOK) return 0;
    return scriptedPrompt(name, capacity);
}

TEST(WavWriter, QuitWhileThePromptIsOpenCancelsItAndStillReachesTheEngine) {
    Writer w;
    // Has to follow the Writer's constructor, which installs scriptedPrompt.
    setWavFilePrompt(answeringPrompt);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    gWriterThread = GetCurrentThreadId();
    HANDLE poster = CreateThread(nullptr, 0, postQuitWhileOpen, nullptr, 0, nullptr);
    PcmSource src;
    tone(src, {1, 0, 44100, 1, 1}, 4000);
    w.open(src);
    w.out.pump(&w.out);  // returns only because the box was cancelled
    WaitForSingleObject(poster, INFINITE);
    DWORD posterResult = 1;
    GetExitCodeThread(poster, &posterResult);
    CloseHandle(poster);
    ASSERT_EQ(posterResult, 0u) << "the modal prompt never appeared";
    EXPECT_EQ(gBoxAnswer, IDCANCEL);
    EXPECT_EQ(src.decodeCalls, 0);
    std::vector<UINT> got;
    while (PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0x8001, 0x800F, PM_REMOVE)) got.push_back(m.message);
    EXPECT_EQ(got, (std::vector<UINT>{kCmdStop, kCmdQuit}));
}

}  // namespace
