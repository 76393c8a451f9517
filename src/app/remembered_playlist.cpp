// Loading and saving "default.m3u".
#include "app/remembered_playlist.h"

#include <string>
#include <utility>

#include "base/settings.h"
#include "playlist/playlist_files.h"

namespace quorbel {
namespace {

// Set by each load and read by the save, which it blocks while true.
bool gUnreadable = false;

struct LoadContext {
    Playlist* playlist;
    const char* base;
    int rootLength;
    int dirLength;
};

// Called by parseM3u for each entry; one that cannot be joined to a path is dropped and the rest
// still load.
void addLine(void* context, const char* line) {
    auto* c = static_cast<LoadContext*>(context);
    char joined[kJoinedChars];
    if (joinPlaylistPath(line, c->base, c->rootLength, c->dirLength, joined)) addFile(c->playlist, joined, nullptr);
}

// The whole file, or -1 when it is there but cannot be read, 0 when it is not there.
int readWhole(const char* path, TagFileSystem& files, bool (*exists)(const char*), size_t limit, std::string* out) {
    TagFilePtr file = files.openRead(path);
    // A failed open alone does not tell a locked file from an absent one, and only the absent one
    // may be written later.
    if (!file) return exists(path) ? -1 : 0;
    const int64_t size = file->size();
    // Checked before the buffer is sized, so the limit also bounds the memory taken.
    if (size < 0 || static_cast<uint64_t>(size) > limit) return -1;
    out->assign(static_cast<size_t>(size), '\0');
    // A short read counts as unreadable; a partial list would otherwise be saved over the full one
    // at exit.
    if (size > 0 && file->readAt(0, out->data(), out->size()) != out->size()) return -1;
    return 1;
}

}  // namespace

void resetRememberedPlaylist() { gUnreadable = false; }

int loadRememberedPlaylist(Playlist* pl, const char* path, TagFileSystem& files, bool (*exists)(const char*),
                           size_t limit) {
    std::string bytes;
    const int got = readWhole(path, files, exists, limit, &bytes);
    gUnreadable = got < 0;
    if (got <= 0) return got < 0 ? kRememberedUnreadable : kRememberedMissing;
    // A long list would keep the window from its first paint: the worker takes the entries
    // when it can, and the shuffle request queued behind them comes after their records.
    auto* job = new LoadJob{};
    job->kind = kLoadPlaylistText;
    job->path = path;
    job->text = std::move(bytes);
    if (queueLoad(pl, job)) {
        if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
        return kRememberedLoaded;
    }
    bytes = std::move(job->text);
    delete job;
    LoadContext context{pl, path, pathRootLength(path), directoryLength(path)};
    pl->view->beginUpdate(pl->view->view);
    // Written in UTF-8, or by an earlier version in the legacy code page: either comes back whole.
    bytes = playlistTextInRecord(bytes);
    parseM3u(bytes.data(), bytes.size(), addLine, &context);
    // Without a worker every track is in the list already, so shuffle now.
    if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
    pl->view->endUpdate(pl->view->view);
    return kRememberedLoaded;
}

int saveRememberedPlaylist(const Playlist* pl, const char* path, TagFileSystem& files) {
    if (gUnreadable) return 0;
    const std::string text = playlistText(pl, path, kPlaylistM3u);
    TagFilePtr file = files.createBeside(path);
    if (!file) {
        playlistFiles().showError(kOpenFailedText, kOpenFailedCaption);
        return 0;
    }
    // An empty list skips the write but still replaces the old file. The flush is tested too, so
    // the old list is replaced only after the new one was written out.
    if ((!text.empty() && file->writeAt(0, text.data(), text.size()) != text.size()) || !file->flush()) {
        files.discard(std::move(file));
        return 0;
    }
    return files.replaceWith(std::move(file), path) ? 1 : 0;
}

}  // namespace quorbel
