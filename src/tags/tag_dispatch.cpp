// The three tag operations on a track record. A file is only written as a whole: the ID3v1
// and ID3v2 changes, or an Ogg file's new comment page and its dropped ID3 tags, go to the
// file in one rewrite, so a failure never leaves half of them.
#include "tags/tag_dispatch.h"

#include <optional>
#include <vector>

#include "base/settings.h"
#include "base/text.h"
#include "tags/end_blocks_file.h"
#include "tags/file_rewrite.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_comments.h"
#include "tags/track_length.h"
#include "tags/wav_tags.h"

namespace quorbel {

namespace {


}  // namespace

void readTrackTags(TrackRecord* r, TagFileSystem& files) {
    if (r->tagSource != kTagsUnread) return;
    TagFilePtr opened = files.openRead(r->path);
    if (!opened) return;
    // The comments come from the same open file: one open per track. For an Ogg file every
    // reader's reads come out of the file's first and last blocks, two reads in all.
    bool ogg = settings().PreferNativeOGGtags && sameNoCase(fileExtension(r->path), ".ogg");
    std::optional<EndBlocksFile> blocks;
    TagFile& file = ogg ? blocks.emplace(*opened) : *opened;
    if (settings().SuportID3v2) readId3v2(file, r);
    if (r->tagSource == kTagsUnread) readId3v1(file, r);
    if (ogg) readOggComments(r, file);
    if (sameNoCase(fileExtension(r->path), ".wav")) readWavTags(file, r, settings().SuportID3v2 != 0);
    blocks.reset();
    opened.reset();
    refreshTrackRow(r);
}

void readTrackLength(TrackRecord* r, TagFileSystem& files) {
    // A length from a tag (TLEN, the Vorbis reader) is kept as it is.
    if (settings().WorkOutTrackLengths && r->trackLength == 0) {
        const char* ext = fileExtension(r->path);
        if (sameNoCase(ext, ".ogg"))
            readOggLength(r, files);
        else if (sameNoCase(ext, ".mp3") || sameNoCase(ext, ".mp2"))
            readMp3Length(r, files);
        else if (sameNoCase(ext, ".wav"))
            readWavLength(r, files);
    }
    refreshTrackRow(r);
}

int workOutTrackLength(TrackRecord* r, TagFileSystem& files) {
    uint32_t before = r->trackLength;
    const char* ext = fileExtension(r->path);
    bool mp3 = sameNoCase(ext, ".mp3");
    if (sameNoCase(ext, ".ogg"))
        readOggLength(r, files);
    else if (mp3 || sameNoCase(ext, ".mp2"))
        readMp3Length(r, files);
    else if (sameNoCase(ext, ".wav"))
        readWavLength(r, files);
    refreshTrackRow(r);
    if (r->trackLength == before) return 0;
    if (mp3 && settings().SuportID3v2) r->tagDirty = 1;
    return 1;
}

bool tagsWritable(const TrackRecord* r) {
    const char* ext = fileExtension(r->path);
    return sameNoCase(ext, ".mp3") || (sameNoCase(ext, ".ogg") && settings().PreferNativeOGGtags);
}

bool tagsReadOnly(const TrackRecord* r) {
    return sameNoCase(fileExtension(r->path), ".wav");
}

int writeMp3Tags(TagFileSystem& files, const char* path, TagFilePtr& file, const TrackRecord* r,
                 bool withId3v2) {
    int64_t size = file->size();
    if (size < 0) return 0;
    int64_t oldSize = withId3v2 ? id3v2TagSize(*file) : 0;
    // A header claiming more than the file holds is damage: writing over it would put
    // padding where the audio is.
    if (oldSize > size) return 0;
    int64_t v1 = findId3v1(*file);
    if (v1 >= 0 && v1 < oldSize) v1 = -1;  // those bytes belong to the ID3v2 tag
    std::vector<uint8_t> tag;
    if (withId3v2 && !buildId3v2(r, *file, oldSize, tag)) return 0;
    uint8_t v1Tag[kId3v1Size], oldV1[kId3v1Size];
    bool hadV1 = v1 >= 0 && file->readAt(v1, oldV1, kId3v1Size) == kId3v1Size;
    buildId3v1(r, v1Tag, hadV1 ? oldV1 : nullptr);
    Splice splices[2];
    int count = 0;
    if (withId3v2)
        splices[count++] = {.offset = 0, .oldLength = oldSize, .bytes = tag.data(), .length = tag.size()};
    splices[count++] =
        v1 >= 0 ? Splice{.offset = v1, .oldLength = kId3v1Size, .bytes = v1Tag, .length = kId3v1Size}
                : Splice{.offset = size, .oldLength = 0, .bytes = v1Tag, .length = kId3v1Size};
    return rewriteFile(files, path, file, splices, count);
}

int writeTrackTags(TrackRecord* r, TagFileSystem& files) {
    if (!r->tagDirty) return 0;
    const char* ext = fileExtension(r->path);
    bool mp3 = sameNoCase(ext, ".mp3");
    if (!mp3 && !sameNoCase(ext, ".ogg")) return 0;
    TagFilePtr file = files.openReadWrite(r->path);
    if (!file) return 0;
    int ok = 0;
    // An ".ogg" file is written only as Vorbis comments; with PreferNativeOGGtags off it stays dirty.
    if (!mp3 && settings().PreferNativeOGGtags)
        ok = writeOggComments(r, files, r->path, file);
    else if (mp3)
        ok = writeMp3Tags(files, r->path, file, r, settings().SuportID3v2 != 0);
    if (ok) r->tagDirty = 0;
    return ok;
}

int checkFileAccess(const TrackRecord* r, TagFileSystem& files) {
    return files.access(r->path);
}

}  // namespace quorbel
