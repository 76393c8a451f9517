// "Skin.def" lines read by a small scanner of our own with the formats' meaning: the C
// library's %ld differs between the 64-bit-long native build and the 32-bit-long exe, and
// its fixed-width fields need buffers one byte larger than their widths. Here every
// number that leaves its 32-bit range is a field that does not convert, in both builds.
#include "playlist_window/skin_definition.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "base/text_codepage.h"

namespace quorbel {

// Turns the text of a skin definition into a SkinDescription. parseSkinDescription cuts the text
// into lines, applyLine picks a handler by the first word, and the handler has scanFields split
// the arguments into Field records, which it converts and stores. Lines are applied in file order:
// a later define, tiled element or button replaces an earlier one of the same name, while verbs
// and indicators are appended. A name's position in the two tables here is its index in the
// description's arrays.
const char* const kTiledElementNames[kTiledCount] = {
    "Playlist_Background",   "Playlist_ListBackground", "Playlist_Header_up",    "Playlist_Header_dn",
    "HScrollBar_Background", "HScrollBar_Tracker_up",   "HScrollBar_Tracker_dn", "VScrollBar_Background",
    "VScrollBar_Tracker_up", "VScrollBar_Tracker_dn",   "Playlist_Selection",    "Playlist_Focus",
};
const char* const kScrollButtonNames[kScrollButtonCount] = {
    "HScrollBar_Left",
    "HScrollBar_Right",
    "VScrollBar_Up",
    "VScrollBar_Down",
};

namespace {

constexpr std::size_t kKeywordMax = 32;
// The size of every Field array passed to scanFields, which stops once this many have converted. A
// format with more directives needs a larger value.
constexpr int kMaxFields = 6;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One converted field: the text of a %[ or %s, or the number of a %ld, %lu or %lx.
struct Field {
    std::string text;
    std::int64_t number = 0;
};

// Does c belong to the set of a %[...] directive (its text between '[' and ']')?
bool inSet(std::string_view set, char c) {
    // A leading '^' inverts the set, so the set ^" accepts everything except a quote.
    bool negate = !set.empty() && set[0] == '^';
    if (negate) set.remove_prefix(1);
    bool found = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
        // A '-' makes a range only with a character on both sides. In A-Za-z_- the last one has
        // nothing after it and stands for itself.
        if (i + 2 < set.size() && set[i + 1] == '-') {
            found = found || (c >= set[i] && c <= set[i + 2]);
            i += 2;
        } else {
            found = found || c == set[i];
        }
    }
    return found != negate;
}

int digitValue(char c, int base) {
    // The 99 for other characters is above both bases in use, so the test below turns it into -1.
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return v < base ? v : -1;
}

// A number of the given base and range; false leaves `at` where it was.
bool scanNumber(std::string_view in, std::size_t& at, int base, bool allowMinus, std::int64_t lo, std::int64_t hi,
                std::int64_t& out) {
    std::size_t p = at;
    while (p < in.size() && isSpace(in[p])) ++p;
    bool minus = false;
    // A '+' is accepted for every kind of number, a '-' only where allowMinus is set; elsewhere it
    // stays unread and the number fails for want of digits.
    if (p < in.size() && (in[p] == '+' || (allowMinus && in[p] == '-'))) minus = in[p++] == '-';
    // The 0x prefix is skipped only when a hex digit follows. Otherwise the 0 is read as the
    // number and the x is left for the rest of the format.
    if (base == 16 && p + 2 < in.size() && in[p] == '0' && (in[p + 1] == 'x' || in[p + 1] == 'X') &&
        digitValue(in[p + 2], 16) >= 0)
        p += 2;
    std::int64_t value = 0;
    std::size_t first = p;
    for (; p < in.size() && digitValue(in[p], base) >= 0; ++p) {
        value = value * base + digitValue(in[p], base);
        // The limit is the width of the range, not hi, because the sign is not applied yet: for
        // %ld, 2147483648 must pass here so that -2147483648 can be read. Without the minus the
        // same digits are rejected by the range test below.
        if (value > hi - lo) return false;  // far out of range already: stop before it can overflow
    }
    if (p == first) return false;
    if (minus) value = -value;
    if (value < lo || value > hi) return false;
    out = value;
    at = p;
    return true;
}

// Reads `in` as the format says; returns how many fields converted before the first
// mismatch, as the C library's scanner counts them.
int scanFields(std::string_view in, const char* format, Field* fields) {
    // The position in the input is shared by all directives: each starts where the previous one
    // stopped, and the first mismatch ends the scan with the count so far.
    std::size_t at = 0;
    int count = 0;
    for (const char* f = format; *f;) {
        // White space in the format matches any amount of it in the input, including none.
        if (isSpace(*f)) {
            while (at < in.size() && isSpace(in[at])) ++at;
            ++f;
            continue;
        }
        if (*f != '%') {
            // A literal that fails after the last directive does not lower the count, so a define
            // whose closing quote is missing still yields its 2 fields.
            if (at >= in.size() || in[at] != *f) return count;
            ++at;
            ++f;
            continue;
        }
        ++f;
        // Text directives need a width in the format: without one it stays 0, nothing is read and
        // the field fails. Numbers ignore it.
        std::size_t width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + std::size_t(*f++ - '0');
        Field& out = fields[count];
        if (*f == '[') {
            // The set ends at the first ']' after the '[', so a set cannot contain that character,
            // and the format must supply the closing one.
            const char* close = std::strchr(f + 1, ']');
            std::string_view set(f + 1, std::size_t(close - f - 1));
            std::size_t start = at;
            while (at < in.size() && at - start < width && inSet(set, in[at])) ++at;
            // An empty match is a failure, as in the C library. A value written as "" therefore
            // never converts and its line is ignored. Unlike %s, this directive does not skip
            // leading spaces.
            if (at == start) return count;
            out.text.assign(in.substr(start, at - start));
            f = close + 1;
        } else if (*f == 's') {
            while (at < in.size() && isSpace(in[at])) ++at;
            std::size_t start = at;
            while (at < in.size() && at - start < width && !isSpace(in[at])) ++at;
            if (at == start) return count;
            out.text.assign(in.substr(start, at - start));
            ++f;
        } else {  // "ld", "lu" or "lx"
            char kind = f[1];
            f += 2;
            bool ok = kind == 'd'   ? scanNumber(in, at, 10, true, INT32_MIN, INT32_MAX, out.number)
                      : kind == 'u' ? scanNumber(in, at, 10, false, 0, UINT32_MAX, out.number)
                                    : scanNumber(in, at, 16, false, 0, UINT32_MAX, out.number);
            if (!ok) return count;
        }
        if (++count == kMaxFields) return count;
    }
    return count;
}

std::int32_t int32Of(const Field& f) {
    return static_cast<std::int32_t>(f.number);
}
std::uint32_t uint32Of(const Field& f) {
    return static_cast<std::uint32_t>(f.number);
}

// A colour value: "#RRGGBB"; anything that does not parse is 0.
std::uint32_t colourValue(std::string_view value) {
    Field f[kMaxFields];
    // "#FF8000" is read as 0xFF8000 and returned as 0x0080FF. The '#' must be the first character,
    // so a leading space gives 0.
    return scanFields(value, "#%lx", f) == 1 ? windowsColour(uint32Of(f[0])) : 0;
}

void applyDefine(SkinDescription& d, std::string_view args) {
    Field f[kMaxFields];
    if (scanFields(args, " %32[A-Za-z_] = \"%128[^\"]\"", f) != 2) return;
    const char* name = f[0].text.c_str();
    std::string_view value = f[1].text;
    Field v[kMaxFields];
    if (sameNoCase(name, "QuorbelSkinVersion")) {
        if (scanFields(value, " %lu ", v) == 1) d.version = uint32Of(v[0]);
    } else if (sameNoCase(name, "Transparent_MaskColour")) {
        d.maskColour = colourValue(value);
    } else if (sameNoCase(name, "Playlist_Font")) {
        d.hasFont = true;
        // LOGFONT's face name holds 31 bytes: a UTF-8 name is cut there between characters.
        d.fontFace.assign(value.substr(0, textCut(value.data(), value.size(), kSkinFontFaceMax)));
    } else if (sameNoCase(name, "Playlist_Colour_Text")) {
        d.textColour = colourValue(value);
    } else if (sameNoCase(name, "Playlist_Colour_Selected")) {
        d.selectedColour = colourValue(value);
    } else if (sameNoCase(name, "Playlist_Colour_Playing")) {
        d.playingColour = colourValue(value);
    } else if (sameNoCase(name, "Playlist_Colour_HeaderText")) {
        d.headerTextColour = colourValue(value);
    } else if (sameNoCase(name, "Playlist_ListBorders")) {
        // Written left, right, top, bottom; kept as left, top, right, bottom.
        bool all = scanFields(value, " %ld , %ld ,  %ld , %ld ", v) == 4;
        d.listBorders[0] = all ? int32Of(v[0]) : 0;
        d.listBorders[2] = all ? int32Of(v[1]) : 0;
        d.listBorders[1] = all ? int32Of(v[2]) : 0;
        d.listBorders[3] = all ? int32Of(v[3]) : 0;
    } else if (sameNoCase(name, "Playlist_MinSize")) {
        bool both = scanFields(value, " %ld , %ld ", v) == 2;
        d.minWidth = both ? int32Of(v[0]) : kDefaultMinWidth;
        d.minHeight = both ? int32Of(v[1]) : kDefaultMinHeight;
    }
}

void applyTiled(SkinDescription& d, std::string_view args) {
    Field f[kMaxFields];
    // All six fields must convert. A file name over 128 characters stops the scan at its closing
    // quote with a count of 2, so the line is dropped rather than the name cut.
    if (scanFields(args, " %32[A-Za-z_-] , \"%128[^\"]\" , %ld , %ld , %ld , %ld ", f) != 6) return;
    for (int i = 0; i < kTiledCount; ++i) {
        if (!sameNoCase(f[0].text.c_str(), kTiledElementNames[i])) continue;
        d.tiled[i] = {true, f[1].text, {int32Of(f[2]), int32Of(f[3]), int32Of(f[4]), int32Of(f[5])}};
    }
}

void applyButton(SkinDescription& d, std::string_view args) {
    Field f[kMaxFields];
    // A line without the third word is ignored.
    if (scanFields(args, " %32[A-Za-z_-] , \"%128[^\"]\" , %12s ", f) != 3) return;
    for (int i = 0; i < kScrollButtonCount; ++i)
        if (sameNoCase(f[0].text.c_str(), kScrollButtonNames[i])) d.scrollButtons[i] = f[1].text;
}

void applyVerb(SkinDescription& d, std::string_view args) {
    Field f[kMaxFields];
    if (scanFields(args, " %32[A-Za-z_-] , \"%128[^\"]\" , %12[0-9a-zA-Z] , %ld , %ld , \"%128[^\"]\" ", f) != 6)
        return;
    // Unlike tiled elements and buttons, the name is not checked against a table, and a repeated
    // name adds another record. "3State" in any case gives 3 states, any other word 2.
    d.verbs.push_back({f[0].text, f[1].text, sameNoCase(f[2].text.c_str(), "3State") ? 3 : 2, int32Of(f[3]),
                       int32Of(f[4]), parseAlignFlags(f[5].text.c_str())});
}

void applyIndicator(SkinDescription& d, std::string_view args) {
    Field f[kMaxFields];
    // The sixth field completes the count, so whatever follows the flags, their closing quote
    // included, is not examined.
    if (scanFields(args, " %32[A-Za-z_-] , %ld , %ld , %ld , %ld , \"%128[^\"]\" ", f) != 6) return;
    d.indicators.push_back(
        {f[0].text, {int32Of(f[1]), int32Of(f[2]), int32Of(f[3]), int32Of(f[4])}, parseAlignFlags(f[5].text.c_str())});
}

void applyLine(SkinDescription& d, std::string_view line) {
    // The keyword begins the line (an indented line has none and never parses); the
    // arguments start one separator past it.
    std::size_t at = 0;
    while (at < line.size() && at < kKeywordMax && !isSpace(line[at])) ++at;
    // A copy, because sameNoCase is given a zero-terminated string and the line is only a view. A
    // word longer than 32 characters is cut and matches no keyword below.
    std::string keyword(line.substr(0, at));
    if (keyword.empty() || keyword[0] == '#') return;
    std::size_t argsAt = keyword.size() + 1;
    // For "define" alone, argsAt is 7 and the line has 6 characters, so taking the substring would
    // throw. With one space after it, the arguments are merely empty.
    if (argsAt > line.size()) return;  // the keyword alone: nothing to read
    std::string_view args = line.substr(argsAt);
    const char* k = keyword.c_str();
    if (sameNoCase(k, "define"))
        applyDefine(d, args);
    else if (sameNoCase(k, "tileddraw"))
        applyTiled(d, args);
    else if (sameNoCase(k, "buttondraw"))
        applyButton(d, args);
    else if (sameNoCase(k, "addplaylistverb"))
        applyVerb(d, args);
    else if (sameNoCase(k, "addplaylistindicator"))
        applyIndicator(d, args);
}

}  // namespace

SkinDescription parseSkinDescription(const char* text, std::size_t length) {
    SkinDescription d;
    if (!text) return d;
    std::size_t at = 0;
    while (at < length) {
        std::size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        // Only the part past the limit is lost: at moves on to the real line end, so the tail of a
        // long line is not taken for a new line.
        if (end > at) applyLine(d, std::string_view(text + at, std::min(end - at, kSkinDefLineMax)));
        at = end;
        // CR, LF and CR LF each end one line. Since the scan stopped at one of the two characters
        // or at the end of the text, at least one is consumed here and the loop advances.
        if (at < length && text[at] == '\r') ++at;
        if (at < length && text[at] == '\n') ++at;
    }
    return d;
}

std::uint32_t parseAlignFlags(const char* text) {
    static const struct {
        const char* name;
        std::uint32_t flag;
    } kNames[] = {{"ALIGN_LEFT", ALIGN_LEFT}, {"ALIGN_RIGHT", ALIGN_RIGHT}, {"ALIGN_TOP", ALIGN_TOP}, {"ALIGN_BOTTOM", ALIGN_BOTTOM}};
    std::uint32_t flags = 0;
    std::string_view rest = text ? text : "";
    while (true) {
        std::size_t bar = rest.find('|');
        // Without a bar the position is npos and the word is all that remains. Words are compared
        // by length because a view is not zero-terminated.
        std::string_view word = rest.substr(0, bar);
        while (!word.empty() && isSpace(word.front())) word.remove_prefix(1);
        while (!word.empty() && isSpace(word.back())) word.remove_suffix(1);
        // Unknown or empty words add nothing, so "ALIGN_RIGHT | other" gives ALIGN_RIGHT alone,
        // and null text gives 0.
        for (const auto& n : kNames)
            if (sameNoCase(word.data(), word.size(), n.name)) flags |= n.flag;
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return flags;
}

std::uint32_t windowsColour(std::uint32_t v) {
    // Swaps the red and blue bytes, since a Windows COLORREF keeps red lowest: 0x112233 becomes
    // 0x332211. Anything above 24 bits is dropped.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

}  // namespace quorbel
