// The file-type registration against an in-memory registry that can refuse any write.
#include "engine/shell_registration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace quorbel {
namespace {

// Keys by path; values by name ("" is the default). Writes are counted, and the one
// numbered failAt (0: none) is refused.
struct MemoryRegistry {
    // Filled by addKey only: a value that a test puts straight into `values` leaves no key here.
    std::set<std::string> keys;
    std::map<std::string, std::map<std::string, std::string>> values;
    // Counts key creations, value writes and deletions, the refused one included; reads do not
    // count.
    int writes = 0;
    int failAt = 0;
    // Paths in the order they were deleted, also those that never existed, since deleteKey
    // succeeds for them too.
    std::vector<std::string> deleted;

    // The count rises before the comparison, so the first write is number 1 and a failAt of 0
    // never matches. Just one write is refused; those after it succeed again.
    bool refuse() { return ++writes == failAt; }
    std::string value(const std::string& key, const std::string& name = "") const {
        auto k = values.find(key);
        if (k == values.end()) return "<none>";
        auto v = k->second.find(name);
        return v == k->second.end() ? "<none>" : v->second;
    }
    void addKey(const std::string& path) {
        // Enters each parent before the path itself: "Folder\\Shell\\Quorbel Play" adds "Folder",
        // then "Folder\\Shell", then the whole, as creating a nested registry key does.
        for (std::size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1)) {
            keys.insert(path.substr(0, i));
        }
        keys.insert(path);
    }
    // The table holds a pointer to this object and hands it back to each callback as `c`, so the
    // registry must outlive the table and stay where it is.
    RegistryOps ops() {
        return {
            .context = this,
            .createKey = [](void* c, const char* path) {
                auto* r = static_cast<MemoryRegistry*>(c);
                if (r->refuse()) return 0;
                r->addKey(path);
                return 1;
            },
            .readValue = [](void* c, const char* path, const char* name, char* out, std::size_t size) {
                auto* r = static_cast<MemoryRegistry*>(c);
                std::string v = r->value(path, name ? name : "");
                // The text needs room for its terminator as well: a value of 16 characters fails
                // with a size of 16, and `out` is then left untouched.
                if (v == "<none>" || v.size() + 1 > size) return 0;
                std::memcpy(out, v.c_str(), v.size() + 1);
                return 1;
            },
            .writeValue = [](void* c, const char* path, const char* name, const char* text) {
                auto* r = static_cast<MemoryRegistry*>(c);
                if (r->refuse()) return 0;
                r->addKey(path);
                // A null name and "" share one entry, the key's default value.
                r->values[path][name ? name : ""] = text;
                return 1;
            },
            .deleteKey = [](void* c, const char* path) {
                auto* r = static_cast<MemoryRegistry*>(c);
                if (r->refuse()) return 0;
                // Removes this one path; keys below it stay, so a caller has to delete those
                // itself.
                r->keys.erase(path);
                r->values.erase(path);
                r->deleted.push_back(path);
                return 1;
            },
        };
    }
};

// The space in the path is why the expected commands put the program in quotes.
constexpr char kExe[] = "C:\\Program Files\\Quorbel\\quorbel.exe";

TEST(ShellRegistration, EveryKeyOfTheTableHoldsItsValue) {
    MemoryRegistry reg;
    RegistryOps ops = reg.ops();
    ASSERT_EQ(registerFileTypes(ops, kExe), 1);
    // The shell puts the chosen file's path in place of %1; its own quotes keep a path with spaces
    // one argument.
    const std::string open = std::string("\"") + kExe + "\" \"%1\"";
    const std::string queue = open + " -add";
    struct Row {
        const char* key;
        std::string value;  // "<none>": created without a value
    } rows[] = {
        {"Quorbel.Audio", "Quorbel Audio file"},
        {"Quorbel.Audio\\DefaultIcon", std::string(kExe) + ",1"},
        {"Quorbel.Audio\\Shell", "<none>"},
        {"Quorbel.Audio\\Shell\\Open", "<none>"},
        {"Quorbel.Audio\\Shell\\Open\\command", open},
        {"Quorbel.Audio\\Shell\\Quorbel Queue", "<none>"},
        {"Quorbel.Audio\\Shell\\Quorbel Queue\\command", queue},
        {"Quorbel.Audio\\Shell\\Quorbel Play", "<none>"},
        {"Quorbel.Audio\\Shell\\Quorbel Play\\command", open},
        {".m3u", "Quorbel.Playlist"},
        {".m3u8", "Quorbel.Playlist"},
        {".pls", "Quorbel.Playlist"},
        {"Quorbel.Playlist", "Quorbel Playlist"},
        {"Quorbel.Playlist\\DefaultIcon", std::string(kExe) + ",2"},
        {"Quorbel.Playlist\\Shell\\Open\\command", open},
        {"Quorbel.Playlist\\Shell\\Quorbel Queue\\command", queue},
        {"Quorbel.Playlist\\Shell\\Quorbel Play\\command", open},
        {"Folder\\Shell\\Quorbel Play", "<none>"},
        {"Folder\\Shell\\Quorbel Play\\command", open},
        {"Folder\\Shell\\Quorbel Queue\\command", queue},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_TRUE(reg.keys.count(r.key));
        EXPECT_EQ(reg.value(r.key), r.value);
    }
    // Compared in order: each command key goes before its parent, since Windows does not delete a
    // key that still has subkeys. None of the four exists here, so the calls are made without
    // looking first.
    const std::vector<std::string> deleted = {
        "Quorbel.Audio\\Shell\\Enqueue in Quorbel\\command", "Quorbel.Audio\\Shell\\Enqueue in Quorbel",
        "Quorbel.Playlist\\Shell\\Enqueue in Quorbel\\command", "Quorbel.Playlist\\Shell\\Enqueue in Quorbel"};
    EXPECT_EQ(reg.deleted, deleted);
}

TEST(ShellRegistration, AnotherProgramsTypeIsKeptOnceAndNeverOurOwn) {
    MemoryRegistry reg;
    reg.values[".m3u"][""] = "OtherPlayer.m3u";
    reg.values[".m3u"]["Content Type"] = "audio/x-mpegurl";
    RegistryOps ops = reg.ops();
    // In the second round the default is already Quorbel.Playlist; saving it again would overwrite
    // OtherPlayer.m3u, the only record of the earlier type.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(registerFileTypes(ops, kExe), 1);
        EXPECT_EQ(reg.value(".m3u"), "Quorbel.Playlist");
        EXPECT_EQ(reg.value(".m3u", kPreviousTypeValue), "OtherPlayer.m3u");
        EXPECT_EQ(reg.value(".m3u", "Content Type"), "audio/x-mpegurl");
        EXPECT_EQ(reg.value(".pls", kPreviousTypeValue), "<none>");  // nothing to keep
    }
}

TEST(ShellRegistration, OurOwnTypesAreNeverKeptAsAnotherProgramsType) {
    // Whatever an earlier registration left as the default, ours is not worth keeping.
    struct Row {
        // The lower-case row needs a comparison that ignores case, as registry key names do; an
        // empty default counts as no type at all.
        const char* before;
        const char* kept;
    } rows[] = {{"Quorbel.Audio", "<none>"}, {"quorbel.playlist", "<none>"}, {"", "<none>"},
                {"OtherPlayer.m3u", "OtherPlayer.m3u"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        MemoryRegistry reg;
        reg.values[".m3u"][""] = r.before;
        RegistryOps ops = reg.ops();
        // The extension is passed without its dot; the key written is ".m3u".
        ASSERT_EQ(associateExtension(ops, "m3u", kPlaylistFileType), 1);
        EXPECT_EQ(reg.value(".m3u"), kPlaylistFileType);
        EXPECT_EQ(reg.value(".m3u", kPreviousTypeValue), r.kept);
    }
}

TEST(ShellRegistration, ARefusedStepIsReportedAndWhatWasWrittenStaysConsistent) {
    MemoryRegistry probe;
    probe.values[".m3u"][""] = "OtherPlayer.m3u";
    RegistryOps probeOps = probe.ops();
    ASSERT_EQ(registerFileTypes(probeOps, kExe), 1);
    // The unhindered run starts from the same registry as the runs below, so its count gives the
    // number of every write that can be refused.
    const int steps = probe.writes;
    ASSERT_GT(steps, 20);
    for (int failAt = 1; failAt <= steps; ++failAt) {
        SCOPED_TRACE(failAt);
        // A fresh registry for each run, so that nothing written before an earlier refusal hides a
        // loss in this one.
        MemoryRegistry reg;
        reg.values[".m3u"][""] = "OtherPlayer.m3u";
        reg.failAt = failAt;
        RegistryOps ops = reg.ops();
        EXPECT_EQ(registerFileTypes(ops, kExe), 0);
        // The other program's type is either still the default or kept: never lost, and
        // the kept value is never our own type.
        std::string previous = reg.value(".m3u", kPreviousTypeValue);
        EXPECT_NE(previous, kPlaylistFileType);
        // This holds only if the old type is saved before the default is replaced. In the other
        // order, a refused save would leave our type as the default and OtherPlayer.m3u nowhere.
        if (reg.value(".m3u") == kPlaylistFileType) EXPECT_EQ(previous, "OtherPlayer.m3u");
        else EXPECT_EQ(reg.value(".m3u"), "OtherPlayer.m3u");
    }
}

TEST(ShellRegistration, ExtensionsOfEveryModuleExceptUnsafeNames) {
    char mp3[] = "mp3", ogg[] = "OGG", empty[] = "", bad[] = "bad\\key", plug[] = "qrb3";
    // Built from the tail, as each entry points to the next: the first module's list runs "",
    // "bad\\key", "qrb3". The good name comes last, so an unsafe one must be skipped without
    // ending the walk.
    ExtensionEntry e5{plug, 0, nullptr};
    ExtensionEntry e4{bad, 0, &e5};
    ExtensionEntry e3{empty, 0, &e4};
    ExtensionEntry e2{ogg, 0, nullptr};
    ExtensionEntry e1{mp3, 0, nullptr};
    DecoderModule modules[3] = {};
    modules[0].extensions = &e3;
    modules[1].extensions = &e2;
    modules[2].extensions = &e1;
    MemoryRegistry reg;
    reg.values[".mp3"][""] = "OtherPlayer.mp3";
    RegistryOps ops = reg.ops();
    // The second round finds our type already set and must still leave OtherPlayer.mp3 as the kept
    // one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(registerExtensions(ops, modules, 3), 1);
        struct Row {
            const char* key;
            const char* value;
        } rows[] = {{".mp3", kAudioFileType}, {".OGG", kAudioFileType}, {".qrb3", kAudioFileType},
                    {".", "<none>"}, {".bad\\key", "<none>"}, {".bad", "<none>"}};
        for (const Row& r : rows) {
            SCOPED_TRACE(r.key);
            EXPECT_EQ(reg.value(r.key), r.value);
        }
        EXPECT_EQ(reg.value(".mp3", kPreviousTypeValue), "OtherPlayer.mp3");
    }
    // Creating ".bad\\key" would also have entered its parent ".bad", so this search finds either
    // trace.
    for (const std::string& key : reg.keys) EXPECT_EQ(key.find("bad"), std::string::npos) << key;
    // Refuses the very next write. The call must fail although all extensions are registered by
    // now, so a repeated registration still writes and still reports a refusal.
    reg.failAt = reg.writes + 1;
    EXPECT_EQ(registerExtensions(ops, modules, 3), 0);
}

// A backslash separates keys in a path, so an extension holding one would name a nested key; a dot
// is an ordinary character. Null and empty names are refused too.
TEST(ShellRegistration, SafeKeyNames) {
    struct Row {
        const char* ext;
        bool safe;
    } rows[] = {{"mp3", true}, {"a.b", true}, {"", false}, {nullptr, false}, {"x\\y", false}, {"\\", false}};
    for (const Row& r : rows) EXPECT_EQ(safeKeyName(r.ext), r.safe) << (r.ext ? r.ext : "null");
}

}  // namespace
}  // namespace quorbel
