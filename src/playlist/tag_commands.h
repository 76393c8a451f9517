// The playlist window's tag commands apart from their windows: writing what the editor
// changed, numbering the selected tracks and working out their lengths again. Portable.
//
// Threads: user-interface thread; every write runs on it, one file after another, with
// before(context, record) called first so that the window can show the file's name.
#pragma once

#include "playlist/playlist.h"
#include "tags/tag_file.h"

namespace quorbel {

using BeforeTagWrite = void (*)(void* context, TrackRecord* record);

// Writes every dirty record of the list in list order. Returns the first record that a
// write left dirty although its type is written (tagsWritable), or null; a record whose
// type is never written stays dirty without counting as a failure.
TrackRecord* writeDirtyTracks(Playlist* playlist, BeforeTagWrite before, void* context,
                              TagFileSystem& files = defaultTagFiles());

// Gives the records the numbers 1, 2, 3, ... in the order given, and writes each. The
// number is 8 bits wide: the 255th record gets 255 (none), the next 0.
void numberTracks(TrackRecord* const* records, int count, BeforeTagWrite before, void* context,
                  TagFileSystem& files = defaultTagFiles());

// workOutTrackLength and then a write (of the records it marked) for each record.
void workOutLengths(TrackRecord* const* records, int count, BeforeTagWrite before, void* context,
                    TagFileSystem& files = defaultTagFiles());

}  // namespace quorbel
