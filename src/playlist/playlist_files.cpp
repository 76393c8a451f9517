// Playlist files: the path arithmetic of relative entries, the M3U and PLS text parsers
// and writers, and readPlaylistFile/writePlaylistFile over the PlaylistFiles link.
// PLS is read by a parser of its own rather than the profile functions, so that a huge
// NumberOfEntries costs nothing and the parser can be fuzzed.
#include "playlist/playlist_files.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/settings.h"
#include "base/text.h"
#include "base/text_codepage.h"
#include "base/url.h"

namespace quorbel {

namespace {

// Compares at most n bytes, folding ASCII letters only. Strings that both end before n count as
// equal, and the walk stops at the first end it meets, so neither string needs n bytes. With n = 0
// the answer is true.
bool equalNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

size_t skipBom(const char* bytes, size_t size) {
    return size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

// Calls onLine(begin, length) for every line; CR, LF and CR LF all end a line.
template <typename F>
void forEachLine(const char* bytes, size_t size, F onLine) {
    // Text that came through playlistTextInRecord has lost its mark already; this covers bytes
    // handed straight to a parser.
    size_t i = skipBom(bytes, size);
    while (i < size) {
        size_t end = i;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        onLine(bytes + i, end - i);
        // CR LF is stepped over as one ending: in "a\r\nb" end moves from 1 to 2 and the next line
        // starts at 3. Blank lines still reach onLine, which has to drop them.
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ++end;
        i = end + 1;
    }
}

std::string trimmed(const char* p, size_t n) {
    while (n && isSpace(*p)) ++p, --n;
    while (n && isSpace(p[n - 1])) --n;
    return std::string(p, n);
}

std::string foldedKey(const std::string& key) {
    std::string k = key;
    for (char& c : k) c = lowerAscii(c);
    return k;
}

// "file12" -> 12 for the canonical spelling that a key lookup of "File%d" would find.
int numberedKey(const std::string& key, const char* prefix) {
    size_t n = std::strlen(prefix);
    // A leading zero is refused, so "file0" and "file01" give -1 and no two keys can yield the
    // same number.
    if (key.size() <= n || key.compare(0, n, prefix) != 0 || key[n] == '0') return -1;
    long long value = 0;
    for (size_t i = n; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        value = value * 10 + (key[i] - '0');
        // Tested after each digit, so value never exceeds ten times INT_MAX plus 9 and a long run
        // of digits cannot overflow it.
        if (value > INT_MAX) return -1;
    }
    return static_cast<int>(value);
}

// What the profile functions give for a number: optional sign and leading digits.
long long profileInt(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamps instead of failing: "99999999999" reads as 2147483647. Text without leading
        // digits gives 0.
        if (value > INT_MAX) value = INT_MAX;
    }
    return negative ? -value : value;
}

// Takes off one pair of matching quotes; a lone quote or a mismatched pair stays part of the
// value.
std::string unquoted(std::string v) {
    v.resize(std::strlen(v.c_str()));  // a stray NUL ends the value
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Carries the playlist's own path through the parsers' void* context. base is borrowed from the
// caller and must outlive the parse; the two lengths are measured once from that same path.
struct AddContext {
    Playlist* playlist;
    const char* base;
    int rootLength;
    int dirLength;
};

// An entry that joinPlaylistPath refuses as too long is dropped and the rest of the list still
// loads.
void addJoined(const AddContext* c, const char* entry, const char* title) {
    char joined[kJoinedChars];
    if (joinPlaylistPath(entry, c->base, c->rootLength, c->dirLength, joined))
        addFile(c->playlist, joined, title);
}

void addM3uLine(void* context, const char* line) { addJoined(static_cast<AddContext*>(context), line, nullptr); }
void addPlsEntry(void* context, const char* file, const char* title) {
    addJoined(static_cast<AddContext*>(context), file, title);
}

const PlaylistFiles* gFiles = nullptr;
void* gMessageOwner = nullptr;

}  // namespace

// The text after the last dot decides. A backslash behind that dot means it belongs to a folder
// name, so "C:\a.pls\song" is no playlist; neither is "list.m3u?x=1", whose extension does not
// match exactly.
int playlistType(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '\\')) return kNotPlaylist;
    if (sameNoCase(dot + 1, "pls")) return kPlaylistPls;
    if (sameNoCase(dot + 1, "m3u") || sameNoCase(dot + 1, "m3u8")) return kPlaylistM3u;
    return kNotPlaylist;
}

int pathRootLength(const char* path) {
    // Only two characters are looked at, so "C:" gives 3 although it is 2 long. Callers must bound
    // the result by the string's length before indexing with it.
    if (path[0] && path[1] == ':') return 3;
    if (path[0] == '\\' && path[1] == '\\') {
        const char* server = std::strchr(path + 2, '\\');
        const char* share = server ? std::strchr(server + 1, '\\') : nullptr;
        // The root includes the separator after the share: "\\srv\share\x" gives 12, while
        // "\\srv\share" without that separator gives 0.
        return share ? static_cast<int>(share - path) + 1 : 0;
    }
    // A URL's root counts one character past "scheme://" (8 for http, 9 for https, 7 for
    // ftp): the directory search starts there, so the host's first letter is never cut.
    std::size_t url = urlRootLength(path);
    return url ? static_cast<int>(url) + 1 : 0;
}

int directoryLength(const char* path) {
    int root = pathRootLength(path);
    int length = static_cast<int>(std::strlen(path));
    // A drive or share root ends in its own separator: a list in C:\ lives there, not in
    // the current folder.
    int from = root > 0 && root <= length && path[root - 1] == '\\' ? root - 1 : root;
    for (int i = length - 1; i >= from && i >= 0; --i)
        if (path[i] == '\\' || path[i] == '/') return i + 1;
    return 0;
}

// An entry with a root of its own is taken alone, one starting with a backslash goes on the base's
// root, any other on its folder. With base "C:\Music\a.m3u" (root 3, folder 9), "x.mp3" becomes
// "C:\Music\x.mp3" and "\x.mp3" becomes "C:\x.mp3". Returns 0 with out empty when the result is
// too long.
int joinPlaylistPath(const char* entry, const char* base, int rootLength, int dirLength,
                     char (&out)[kJoinedChars]) {
    out[0] = 0;
    size_t baseLength = std::strlen(base);
    size_t keep = 0;
    if (pathRootLength(entry) == 0) {
        if (entry[0] == '\\') {
            keep = static_cast<size_t>(rootLength > 0 ? rootLength : 0);
            ++entry;
        } else {
            keep = static_cast<size_t>(dirLength > 0 ? dirLength : 0);
        }
    }
    // A root length can exceed the string ("C:" gives 3); without this the copy would take in the
    // base's terminator.
    if (keep > baseLength) keep = baseLength;
    size_t entryLength = std::strlen(entry);
    // The limit is counted by pathChars, while the copies below move bytes with no further check,
    // so kJoinedChars must hold the bytes of any path that passes here.
    if (pathChars(base, keep) + pathChars(entry, entryLength) >= static_cast<size_t>(kPathChars)) return 0;
    std::memcpy(out, base, keep);
    std::memcpy(out + keep, entry, entryLength + 1);
    return 1;
}

// For a list "C:\Music\Lists\a.m3u" (folder length 15) and the entry "C:\Music\Rock\x.mp3", the
// loop matches "C:" and "Music", leaving p and e at 9. One folder of the list remains, so the
// result is "..\Rock\x.mp3".
std::string relativeEntry(const char* entry, const char* path, int rootLength, int dirLength) {
    size_t root = static_cast<size_t>(rootLength);
    // No chain of "..\" leads to another drive or share, so such an entry is written whole.
    if (std::strlen(entry) < root || !equalNoCase(entry, path, root)) return entry;
    // Whole folders in common, each name compared as the file system compares it.
    size_t p = 0, e = 0, dir = static_cast<size_t>(dirLength > 0 ? dirLength : 0);
    while (p < dir) {
        const char* pathEnd = static_cast<const char*>(std::memchr(path + p, '\\', dir - p));
        const char* entryEnd = std::strchr(entry + e, '\\');
        // When the entry has no separator left, only its file name remains, which must not be
        // matched as a folder.
        if (!pathEnd || !entryEnd) break;
        std::string a(path + p, pathEnd), b(entry + e, entryEnd);
        if (!samePathNoCase(a.c_str(), b.c_str())) break;
        // p and e advance separately, so names that compare equal need not have the same byte
        // length.
        p = static_cast<size_t>(pathEnd - path) + 1;
        e = static_cast<size_t>(entryEnd - entry) + 1;
    }
    std::string text;
    for (size_t k = p; k < dir; ++k)
        if (path[k] == '\\') text += "..\\";
    text += entry + e;
    return text;
}

void parseM3u(const char* bytes, size_t size, M3uEntry onEntry, void* context) {
    forEachLine(bytes, size, [&](const char* p, size_t n) {
        while (n && isSpace(*p)) ++p, --n;
        n = strnlen(p, n);  // a stray NUL ends the text, as it would for every later reader
        // Every '#' line is skipped, extended information included, which is why M3U tracks are
        // added without a title.
        if (!n || *p == '#') return;
        // The copy supplies the terminator that the slice lacks. It dies when onEntry returns, so
        // the callback must not keep the pointer.
        std::string line(p, textCharsPrefix(p, n, kM3uLineChars));
        onEntry(context, line.c_str());
    });
}

// Gathers all keys first and reports entries afterwards, so NumberOfEntries may follow the files
// and FileN and TitleN may come in any order.
void parsePls(const char* bytes, size_t size, PlsEntry onEntry, void* context) {
    bool inPlaylist = false;
    std::unordered_map<std::string, std::string> keys;
    forEachLine(bytes, size, [&](const char* p, size_t n) {
        std::string line = trimmed(p, n);
        if (line.empty() || line[0] == ';') return;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without its closing bracket is read to the end of the line.
            std::string name = trimmed(line.data() + 1, (close == std::string::npos ? line.size() : close) - 1);
            inPlaylist = foldedKey(name) == "playlist";
            return;
        }
        size_t eq = line.find('=');
        if (!inPlaylist || eq == std::string::npos) return;
        std::string key = foldedKey(trimmed(line.data(), eq));
        // emplace leaves an existing key alone, so the first of several equal keys wins.
        keys.emplace(key, unquoted(trimmed(line.data() + eq + 1, line.size() - eq - 1)));
    });
    auto count = keys.find("numberofentries");
    // Without NumberOfEntries the limit is 0 and no entry is reported, however many File keys
    // there are.
    long long entries = count == keys.end() ? 0 : profileInt(count->second);
    // Ordered by number, because the hash map has no order and sorting by text would put file10
    // before file2.
    std::map<int, std::string> files;
    // Walks the keys that exist rather than counting up to the limit; gaps in the numbering are
    // simply passed over.
    for (const auto& [key, value] : keys) {
        int k = numberedKey(key, "file");
        if (k >= 1 && k <= entries && !value.empty())
            files.emplace(k, value.substr(0, textCharsPrefix(value.data(), value.size(), kPlsFileChars)));
    }
    for (const auto& [k, file] : files) {
        auto title = keys.find("title" + std::to_string(k));
        std::string text = title == keys.end() ? std::string() : title->second;
        text.resize(textCharsPrefix(text.data(), text.size(), kPlsTitleChars));
        onEntry(context, file.c_str(), text.empty() ? nullptr : text.c_str());
    }
}

std::string playlistTextInRecord(const std::string& bytes) {
    size_t bom = skipBom(bytes.data(), bytes.size());
    const char* text = bytes.data() + bom;
    size_t n = bytes.size() - bom;
    // The order of tests matters: the mark is gone before the ASCII test, which it would fail, and
    // the legacy reading is used only for bytes that are not valid UTF-8.
    if (isAscii(text, n)) return std::string(text, n);
    return isValidUtf8(text, n) ? fromUtf8Text(text, n) : fromLegacyText(text, n);
}

// Builds the text in the records' encoding and converts it once at the end. Titles are not written
// for either type.
std::string playlistText(const Playlist* pl, const char* path, int type) {
    int root = pathRootLength(path);
    int dir = directoryLength(path);
    std::string text;
    if (type == kPlaylistPls) {
        text += "[PlayList]\r\n";
        text += "NumberOfEntries=" + std::to_string(trackCount(pl)) + "\r\n";
    }
    int k = 1;
    for (const TrackRecord* r = pl->head; r; r = r->next, ++k) {
        if (type == kPlaylistPls) text += "File" + std::to_string(k) + "=";
        text += relativeEntry(r->path, path, root, dir);
        text += "\r\n";
    }
    return recordIsUtf8() ? text : codePageToUtf8(text.data(), text.size());
}

const PlaylistFiles& playlistFiles() { return gFiles ? *gFiles : defaultPlaylistFiles(); }
// The link is kept by pointer, so it must outlive its use; null brings back the default files.
void setPlaylistFiles(const PlaylistFiles* files) { gFiles = files; }
void setPlaylistMessageOwner(void* window) { gMessageOwner = window; }
void* playlistMessageOwner() { return gMessageOwner; }

void writePlaylistFile(const Playlist* pl, const char* path) {
    int type = playlistType(path);
    // An unknown extension writes nothing and shows no message.
    if (type == kNotPlaylist) return;
    std::string text = playlistText(pl, path, type);
    const PlaylistFiles& files = playlistFiles();
    if (!files.writeFile(path, text.data(), text.size())) files.showError(kOpenFailedText, kOpenFailedCaption);
}

void readPlaylistFile(Playlist* pl, const char* pathOrUrl) {
    int type = playlistType(pathOrUrl);
    if (type == kNotPlaylist) {
        addFile(pl, pathOrUrl, nullptr);
        return;
    }
    // Entries resolve against the list's own location, not the current folder.
    AddContext context{pl, pathOrUrl, pathRootLength(pathOrUrl), directoryLength(pathOrUrl)};
    const PlaylistFiles& files = playlistFiles();
    // Holds back layout and redraw while entries are added one by one; every path from here must
    // reach the matching endUpdate.
    pl->view->beginUpdate(pl->view->view);
    std::string bytes;
    if (type == kPlaylistPls) {
        // A failed read adds no tracks and shows no message here.
        if (files.readFile(pathOrUrl, kPlsLimitBytes, &bytes)) {
            // Converted before parsing, so that the parsers' length limits and the paths given to
            // addFile apply to text in the records' encoding.
            bytes = playlistTextInRecord(bytes);
            parsePls(bytes.data(), bytes.size(), addPlsEntry, &context);
        }
    } else if (urlRootLength(pathOrUrl) ? files.readUrl(pathOrUrl, kM3uLimitBytes, &bytes)
                                    : files.readFile(pathOrUrl, kM3uLimitBytes, &bytes)) {
        bytes = playlistTextInRecord(bytes);
        parseM3u(bytes.data(), bytes.size(), addM3uLine, &context);
    }
    // Without a worker every track is in the list already, so shuffle now.
    if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
    // Closed after the shuffle, so a reshuffle done here shares the same redraw as the added rows.
    pl->view->endUpdate(pl->view->view);
}

}  // namespace quorbel
