// The tags of a RIFF/WAVE file, read only: an "id3 " chunk holding an ID3v2 tag (as
// taggers write it), then a LIST chunk of type INFO (as ffmpeg, sox and rippers write it),
// whose texts fill the fields the ID3v2 tag left empty. Portable (no windows.h).
#pragma once

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

// withId3v2 reads the id3 chunk too. INFO texts are UTF-8 when they are valid UTF-8 and
// otherwise in the locale's legacy code page, as older writers stored them.
void readWavTags(TagFile& file, TrackRecord* record, bool withId3v2);

}  // namespace quorbel
