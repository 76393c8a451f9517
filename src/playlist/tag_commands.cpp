// The tag commands' loops. Each file is written on its own, so one that fails (open
// elsewhere, read-only) leaves its record dirty for the next commit and the others written.
#include "playlist/tag_commands.h"

#include <cstdint>

#include "tags/tag_dispatch.h"

namespace quorbel {

TrackRecord* writeDirtyTracks(Playlist* pl, BeforeTagWrite before, void* context, TagFileSystem& files) {
    TrackRecord* firstFailed = nullptr;
    for (TrackRecord* r = pl->head; r; r = r->next) {
        if (!r->tagDirty) continue;
        before(context, r);
        if (!writeTrackTags(r, files) && tagsWritable(r) && !firstFailed) firstFailed = r;
    }
    return firstFailed;
}

void numberTracks(TrackRecord* const* records, int count, BeforeTagWrite before, void* context,
                  TagFileSystem& files) {
    uint8_t number = 0;
    for (int i = 0; i < count; ++i) {
        TrackRecord* r = records[i];
        before(context, r);
        setTrackNumber(r, ++number);
        writeTrackTags(r, files);
    }
}

void workOutLengths(TrackRecord* const* records, int count, BeforeTagWrite before, void* context,
                    TagFileSystem& files) {
    for (int i = 0; i < count; ++i) {
        TrackRecord* r = records[i];
        workOutTrackLength(r, files);
        before(context, r);
        writeTrackTags(r, files);
    }
}

}  // namespace quorbel
