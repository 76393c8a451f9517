// The lines of a skin file: element geometry, bitmap names, the key colour and the
// "NextSkin" and "PlaylistSkin" path rules. Every cut is made here, never by a scanf width.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text.h"
#include "base/text_codepage.h"
#include "player/skin.h"

namespace quorbel {
namespace {

// Keys are compared without regard to case. A line is split into a key and a value by
// applySkinLine, which tries the element names first, then the bitmap roles, then these three; a
// line with any other key changes nothing. Only the two path keys touch the SkinSelection, the
// rest goes into the PlayerSkin.
constexpr char kNextSkinKey[] = "NextSkin";
constexpr char kPlaylistSkinKey[] = "PlaylistSkin";
constexpr char kColourKey[] = "transparentcolor";
constexpr char kDefaultValue[] = "default";
// The count of numbers before the tooltip: x, y, width, height, param and the second rectangle.
constexpr int kElementNumbers = 9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    char l = lowerAscii(c);
    return (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
}

// Reads the line the way "%s %d ... %s" would, field by field.
struct Scanner {
    const char* p;
    const char* end;

    void skipBlanks() {
        while (p < end && isBlank(*p)) ++p;
    }
    // Hands out a pointer into the line itself, valid only as long as the line is; false means
    // that only blanks were left.
    bool word(const char*& start, std::size_t& length) {
        skipBlanks();
        start = p;
        while (p < end && !isBlank(*p)) ++p;
        length = std::size_t(p - start);
        return length > 0;
    }
    // A signed decimal that saturates instead of overflowing, held within the range
    // every element value keeps.
    bool number(int& out) {
        skipBlanks();
        const char* q = p;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q >= end || !isDigit(*q)) return false;
        std::int64_t value = 0;
        for (; q < end && isDigit(*q); ++q)
            if (value <= INT_MAX) value = value * 10 + (*q - '0');
        p = q;
        if (negative) value = -value;
        if (value < kSkinValueMin) value = kSkinValueMin;
        if (value > kSkinValueMax) value = kSkinValueMax;
        out = int(value);
        return true;
    }
};

// "%x": blanks, an optional sign and "0x", hex digits. More than eight digits keep the
// low 32 bits, so leading zeros never matter.
bool scanHex(const char* p, const char* end, unsigned& out) {
    while (p < end && isBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The prefix is skipped only when a hex digit follows it; "0xg" is read as the plain digit 0.
    if (end - p >= 3 && p[0] == '0' && lowerAscii(p[1]) == 'x' && hexDigit(p[2]) >= 0) p += 2;
    if (p >= end || hexDigit(*p) < 0) return false;
    std::uint32_t value = 0;
    // Older digits shift out at the top: "123456789" gives 0x23456789.
    for (; p < end && hexDigit(*p) >= 0; ++p) value = (value << 4) | std::uint32_t(hexDigit(*p));
    out = negative ? 0u - value : value;
    return true;
}

// Cut between characters: a UTF-8 text never ends in half a character.
void copyCut(char* out, std::size_t capacity, const char* text, std::size_t length) {
    length = textCut(text, length, capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// "C:name" counts as having a drive too; no separator is required after the colon.
bool hasDrive(const std::string& path) { return path.size() >= 2 && isLetter(path[0]) && path[1] == ':'; }

// Keeps the trailing separator, so callers join by plain concatenation. A bare file name gives an
// empty directory.
std::string directoryOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string fileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A path fits when it and its terminator fit the platform's path buffer.
bool fitsPath(const std::string& path) { return pathChars(path.data(), path.size()) < std::size_t(kPathChars); }

void setPath(char (&out)[kPathBytes], const std::string& path) { copyCut(out, kPathBytes, path.data(), path.size()); }

// "default" only raises the flag and keeps skinPath. A value with a drive is taken as it is; any
// other is looked for beside the current skin, then under the program directory.
void applyNextSkin(SkinSelection& selection, const std::string& value, const SkinPathHooks& hooks) {
    if (sameNoCase(value.data(), value.size(), kDefaultValue)) {
        selection.nextSkinIsDefault = 1;
        return;
    }
    std::string path = value;
    if (!hasDrive(value)) {
        // Only the file name is used here: with the skin "C:\Skins\Blue\a.ini", the value
        // "Red\b.ini" is tried as "C:\Skins\Blue\b.ini". The fallback below joins the whole value,
        // subfolder included.
        path = directoryOf(selection.skinPath) + fileNameOf(value);
        if (!fitsPath(path)) return;
        if (!hooks.fileExists(path.c_str())) path = std::string(hooks.programDirectory) + value;
    }
    if (!fitsPath(path)) return;  // an overlong join is ignored rather than cut to another name
    selection.nextSkinIsDefault = 0;
    setPath(selection.skinPath, path);
}

// Tells whether a value starting with two backslashes should be kept as it is instead of being
// joined to the skin's folder.
bool isNetworkPath(const std::string& value, const SkinPathHooks& hooks) {
    std::string directory = directoryOf(value);
    if (directory.compare(0, 2, "\\\\") != 0) return false;
    std::size_t at = 0;
    for (int seen = 0; seen < 4; ++seen) {
        // Stops at the fourth backslash, which closes the root: "\\server\share\blue\x" gives
        // "\\server\share\". With fewer than four the hook is not asked.
        at = directory.find('\\', seen == 0 ? 0 : at + 1);
        if (at == std::string::npos) return true;  // fewer than four backslashes
    }
    return hooks.isRemoteRoot(directory.substr(0, at + 1).c_str());
}

// Unlike the next skin, the result is stored without asking whether the file exists. A pinned
// playlist skin is never replaced by a line.
void applyPlaylistSkin(SkinSelection& selection, const std::string& value, const SkinPathHooks& hooks) {
    std::string path = value;
    if (!hasDrive(value) && !isNetworkPath(value, hooks)) path = directoryOf(selection.skinPath) + value;
    if (!fitsPath(path) || selection.playlistSkinPinned) return;
    setPath(selection.playlistSkinPath, path);
}

}  // namespace

// The bitmaps already loaded stay in the skin; only their names are emptied, by ending each at its
// first character.
void clearSkinDefinition(PlayerSkin& skin) {
    for (SkinElement& e : skin.elements) e = SkinElement{};
    skin.transparentColour = 0;
    for (auto& name : skin.bitmapNames) name[0] = '\0';
}

void applySkinLine(PlayerSkin& skin, SkinSelection& selection, const char* text, std::size_t length,
                   const SkinPathHooks& hooks) {
    std::string line(text, length);
    // "PlaySwitch=172,23,24" becomes blank-separated fields for the scanner. This is done on a
    // copy, and each character is replaced by one other, so positions stay the same.
    for (char& c : line)
        if (c == '=' || c == ',') c = ' ';
    Scanner scan{line.data(), line.data() + line.size()};
    const char* key;
    std::size_t keyLength;
    if (!scan.word(key, keyLength)) return;
    // Taken from the uncut length, so the value is found after the whole key even when the key is
    // shortened below.
    std::size_t keyEnd = std::size_t(key - line.data()) + keyLength;
    if (keyLength > std::size_t(kSkinKeyChars - 1)) keyLength = kSkinKeyChars - 1;

    for (int i = 0; i < kSkinElementCount; ++i) {
        if (!sameNoCase(key, keyLength, kSkinElements[i].name)) continue;
        // Starts from zeros and replaces the stored element whole: "StopSwitch=222,23,24,16" sets
        // four fields and leaves the other five at 0 with no tooltip, whatever an earlier line
        // gave.
        SkinElement element;
        int* fields[kElementNumbers] = {&element.x,  &element.y,  &element.width,  &element.height, &element.param,
                                        &element.x2, &element.y2, &element.width2, &element.height2};
        int scanned = 0;
        while (scanned < kElementNumbers && scan.number(*fields[scanned])) ++scanned;
        const char* tip;
        std::size_t tipLength;
        // A tooltip is read only after all nine numbers, and it ends at the first blank.
        if (scanned == kElementNumbers && scan.word(tip, tipLength))
            copyCut(element.tip, sizeof element.tip, tip, tipLength);
        skin.elements[i] = element;
        return;
    }

    // The value starts one character after the key; a line without one has an empty value.
    std::size_t valueStart = keyEnd + 1 < line.size() ? keyEnd + 1 : line.size();
    // The value is not split at blanks, so a bitmap name such as "my digits.bmp" stays whole.
    std::string value = line.substr(valueStart);
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) {
        if (sameNoCase(key, keyLength, kSkinBitmapRoles[role].key)) {
            copyCut(skin.bitmapNames[role], kSkinNameChars, value.data(), value.size());
            return;
        }
    }
    if (sameNoCase(key, keyLength, kColourKey)) {
        unsigned colour;
        // A value that is not hexadecimal leaves the colour as it was.
        if (scanHex(value.data(), value.data() + value.size(), colour)) skin.transparentColour = colour;
    } else if (sameNoCase(key, keyLength, kNextSkinKey)) {
        applyNextSkin(selection, value, hooks);
    } else if (sameNoCase(key, keyLength, kPlaylistSkinKey)) {
        applyPlaylistSkin(selection, value, hooks);
    }
}

int applySkinSection(PlayerSkin& skin, SkinSelection& selection, const char* list, std::size_t size,
                     const SkinPathHooks& hooks) {
    int lines = 0;
    std::size_t at = 0;
    // An empty text marks the end of the list. Both loops also stop at size, so a list without its
    // final NUL is not read beyond its bytes.
    while (at < size && list[at] != '\0') {
        std::size_t length = 0;
        while (at + length < size && list[at + length] != '\0') ++length;
        applySkinLine(skin, selection, list + at, length, hooks);
        ++lines;
        at += length + 1;
    }
    return lines;
}

// The length returned is that of the text actually stored, which is shorter than the directory
// when capacity cuts it.
std::size_t directoryPart(const char* path, char* out, std::size_t capacity) {
    std::string directory = directoryOf(path);
    if (capacity == 0) return 0;
    copyCut(out, capacity, directory.data(), directory.size());
    return std::strlen(out);
}

// Checks the text alone and does not ask the file system. A colon is refused anywhere in the name;
// an empty name passes.
bool isSkinLocalName(const char* name) {
    if (isSeparator(name[0]) || std::strchr(name, ':')) return false;
    int depth = 0;
    const char* part = name;
    while (*part) {
        const char* next = part;
        while (*next && !isSeparator(*next)) ++next;
        std::size_t length = std::size_t(next - part);
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            // Depth must not drop below zero at any step: "a/../b.bmp" goes 1, 0, 1 and passes,
            // while "a/../../b.bmp" reaches -1 and fails. Empty parts and "." do not count, or
            // "a//../.." would seem to stay inside.
            if (--depth < 0) return false;
        } else if (length > 0 && !(length == 1 && part[0] == '.')) {
            ++depth;
        }
        part = *next ? next + 1 : next;
    }
    return true;
}

}  // namespace quorbel
