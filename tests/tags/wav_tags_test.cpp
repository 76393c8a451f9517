// WAV tags: ffmpeg's LIST/INFO chunk and mutagen's "id3 " chunk read as ffprobe and mutagen
// read them, the id3 chunk first and INFO for what it lacks, and INFO chunks as older
// rippers laid them out. Read only: a WAV file is never written.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/settings.h"
#include "fake_files.h"
#include "ogg_test_util.h"
#include "tags/tag_dispatch.h"
#include "base/text_codepage.h"

namespace quorbel::test {
namespace {

// mutagen's id3 chunk where it has the field, else ffprobe's INFO.
std::string expected(std::map<std::string, std::string>& e, const char* id3, const char* info) {
    // Keys carry the name of the tool that read the value. They are looked up with count() first,
    // since operator[] would add an empty entry and a missing field would then look like an empty
    // one.
    std::string key = std::string("mutagen.") + id3;
    if (e.count(key)) return e[key];
    key = std::string("ffprobe.") + info;
    return e.count(key) ? e[key] : "<none>";
}

TEST(WavTags, ReadAsFfprobeAndMutagenReadThem) {
    for (const char* name : {"info", "id3", "both"}) {
        SCOPED_TRACE(name);
        auto e = fixtureExpect("wavtags", name);
        ASSERT_FALSE(e.empty());
        auto r = newTrack(fixturePath("wavtags", std::string(name) + ".wav").c_str());
        readTrackTags(r.get());
        EXPECT_EQ(text(r->title), expected(e, "TIT2", "title"));
        EXPECT_EQ(text(r->artist), expected(e, "TPE1", "artist"));
        EXPECT_EQ(text(r->album), expected(e, "TALB", "album"));
        EXPECT_EQ(text(r->year), expected(e, "TDRC", "date"));
        EXPECT_EQ(text(r->comment), expected(e, "COMM::eng", "comment"));
        EXPECT_EQ(text(r->trackText), expected(e, "TRCK", "track"));
        // The record holds a genre index, so the expected name is turned into one. A missing genre
        // needs its own case, because findGenre answers -1 for a name it lacks, not kNoGenre.
        std::string genre = expected(e, "TCON", "genre");
        EXPECT_EQ(r->genre, genre == "<none>" ? kNoGenre : findGenre(genre.c_str(), int(genre.size())));
        EXPECT_FALSE(tagsWritable(r.get()));
        EXPECT_TRUE(tagsReadOnly(r.get()));
    }
}

// Low byte first, as RIFF sizes are stored, whatever the byte order of the host.
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// The size field counts the data alone, never the pad byte. "Odd" has size 3 and takes 8 + 3 + 1 =
// 12 bytes, or 11 with pad false, which puts the next chunk at an odd offset.
Bytes chunk(const std::string& id, const Bytes& data, bool pad = true) {
    Bytes out = bytesOf(id) + le32(uint32_t(data.size())) + data;
    if (pad && data.size() % 2) out.push_back(0);
    return out;
}
// The outer size covers "WAVE" and the chunks, but not the 8 bytes of the RIFF header itself.
Bytes riff(const Bytes& chunks) {
    Bytes body = bytesOf("WAVE") + chunks;
    return bytesOf("RIFF") + le32(uint32_t(body.size())) + body;
}
// PCM, mono, 22050 Hz (0x5622), 44100 bytes a second (0xAC44), 2 bytes a frame, 16 bits.
const Bytes kFmt = chunk("fmt ", Bytes{1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0});
const Bytes kData = chunk("data", Bytes(400, 0));

// A null title or artist means the reader must leave that field unset.
struct WavRow {
    const char* what;
    Bytes file;
    const char* title;
    const char* artist;
};

TEST(WavTags, InfoLayoutsAndDamage) {
    // With this code page both the single byte E9 and the UTF-8 pair C3 A9 must end as E9 in the
    // record, so the two "Caf" rows expect the same text.
    setRecordCodePage(&kWindows1252);
    // Holds a title only, so that in the row with both chunks the artist can come from nowhere but
    // INFO.
    Bytes id3Chunk = chunk("id3 ", tag(3, textFrame(3, "TIT2", "From Id3"), 10));
    // The texts end in a zero byte that counts in their size: the title is 10 + 1 = 11 bytes and
    // gets a pad byte, the artist is 12 and gets none.
    Bytes info = chunk("LIST", bytesOf("INFO") + chunk("INAM", bytesOf("Info Title") + Bytes{0}) +
                                   chunk("IART", bytesOf("Info Artist") + Bytes{0}));
    // Sizes that claim too much are cut to what is there: the 5000-byte title ends with its list
    // after "Cut", and the huge list ends with the file. In the row without pad bytes the list
    // holds 4 + 11 + 13 = 28 bytes, an even size, so only the subchunks inside it are misaligned.
    // The damaged id3 chunk stands before INFO and must not end the search.
    const WavRow rows[] = {
        {"INFO before the data", riff(kFmt + info + kData), "Info Title", "Info Artist"},
        {"INFO after the data", riff(kFmt + kData + info), "Info Title", "Info Artist"},
        {"the id3 chunk first, INFO for the rest", riff(kFmt + info + kData + id3Chunk), "From Id3", "Info Artist"},
        {"an upper-case ID3 chunk", riff(kFmt + kData + chunk("ID3 ", tag(4, textFrame(4, "TIT2", "Upper"), 10))),
         "Upper", nullptr},
        {"code page bytes", riff(kFmt + chunk("LIST", bytesOf("INFO") + chunk("INAM", bytesOf("Caf\xe9"))) + kData),
         "Caf\xe9", nullptr},
        {"UTF-8", riff(kFmt + chunk("LIST", bytesOf("INFO") + chunk("INAM", bytesOf("Caf\xc3\xa9"))) + kData),
         "Caf\xe9", nullptr},
        {"odd sizes without their pad byte",
         riff(kFmt + chunk("LIST", bytesOf("INFO") + chunk("INAM", bytesOf("Odd"), false) +
                                       chunk("IART", bytesOf("Five5"), false)) +
              kData),
         "Odd", "Five5"},
        {"a subchunk claiming more than its list",
         riff(kFmt + chunk("LIST", bytesOf("INFO") + bytesOf("INAM") + le32(5000) + bytesOf("Cut")) + kData), "Cut",
         nullptr},
        {"a list of another type", riff(kFmt + chunk("LIST", bytesOf("adtl") + chunk("INAM", bytesOf("No"))) + kData),
         nullptr, nullptr},
        {"a list claiming more than the file",
         riff(kFmt + kData + bytesOf("LIST") + le32(0x7FFFFFF0) + bytesOf("INFO") + chunk("INAM", bytesOf("Far"))),
         "Far", nullptr},
        {"a damaged id3 chunk leaves INFO", riff(kFmt + chunk("id3 ", bytesOf("ID3\x03garbage")) + info + kData),
         "Info Title", "Info Artist"},
        {"no RIFF", bytesOf("RIFX") + Bytes(100, 0), nullptr, nullptr},
    };
    for (const WavRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh files and a fresh record for each row, so a text left from the row before cannot
        // satisfy this one.
        FakeFiles fs;
        auto r = newTrack("a.wav");
        fs.files[r->path].bytes = row.file;
        readTrackTags(r.get(), fs);
        EXPECT_EQ(text(r->title), text(row.title));
        EXPECT_EQ(text(r->artist), text(row.artist));
    }
    // Without ID3v2 support the id3 chunk is not read, and INFO still is.
    settings().SuportID3v2 = 0;
    FakeFiles fs;
    auto r = newTrack("a.wav");
    // The id3 chunk comes first here, so the reader has to step over it to reach INFO.
    fs.files[r->path].bytes = riff(kFmt + id3Chunk + info + kData);
    readTrackTags(r.get(), fs);
    EXPECT_EQ(text(r->title), "Info Title");
    // ID3v2 is on again before the MP3 is read, so its missing title is not due to the setting.
    settings() = Settings{};
    // The same chunks in a file of another type are not looked for.
    auto mp3 = newTrack("a.mp3");
    fs.files[mp3->path].bytes = riff(kFmt + info + kData);
    readTrackTags(mp3.get(), fs);
    EXPECT_EQ(mp3->title, nullptr);
    setRecordCodePage(nullptr);
}

}  // namespace
}  // namespace quorbel::test
