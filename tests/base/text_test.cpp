// The shared text, path and URL helpers, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "base/text.h"
#include "base/text_codepage.h"
#include "base/url.h"

namespace quorbel {
namespace {

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(lowerAscii('A'), 'a');
    EXPECT_EQ(lowerAscii('Z'), 'z');
    EXPECT_EQ(lowerAscii('a'), 'a');
    // '@' (0x40) and '[' (0x5B) are the neighbours of 'A' and 'Z', so a range test that is off by
    // one at either end would turn them into '`' and '{'.
    EXPECT_EQ(lowerAscii('@'), '@');
    EXPECT_EQ(lowerAscii('['), '[');
    EXPECT_EQ(lowerAscii('\xC4'), '\xC4');  // a code-page capital stays as it is
}

TEST(Text, ComparisonsIgnoreAsciiCase) {
    struct Row {
        const char* a;
        const char* b;
        bool same, starts;
    };
    // `starts` means that `a` begins with `b`, so "abc" against "abcd" is false while the reverse
    // is true. The last row's bytes, 0xC4 and 0xE4, differ by 0x20 just as ASCII capitals and
    // small letters do; a fold that flips that bit without a range test would call them the same.
    const Row rows[] = {
        {"", "", true, true},          {"abc", "ABC", true, true},   {"abc", "abd", false, false},
        {"abcd", "abc", false, true},  {"abc", "abcd", false, false}, {"HTTP://x", "http:", false, true},
        {"\xC4x", "\xE4x", false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sameNoCase(r.a, r.b), r.same) << r.a << " / " << r.b;
        EXPECT_EQ(sameNoCase(r.a, std::strlen(r.a), r.b), r.same) << r.a << " / " << r.b;
        EXPECT_EQ(startsWithNoCase(r.a, r.b), r.starts) << r.a << " / " << r.b;
    }
    // A counted text ends at its length, not at a zero.
    EXPECT_TRUE(sameNoCase("TITLE=x", 5, "title"));
    // The literal holds four bytes with its zero, so the comparison has to end at index 3, where
    // the zero meets 'l'. Index 4 lies outside the text although the length given is 5.
    EXPECT_FALSE(sameNoCase("TIT", 5, "title"));
}

TEST(Text, PathPieces) {
    struct Row {
        const char* path;
        const char* name;
        const char* ext;
    };
    // Both separators count, and the dot is looked for only in the name: "My.Music\track" has no
    // extension. Of several dots the last one decides, so "c.tar.gz" gives ".gz". A missing piece
    // is an empty string and not null, since EXPECT_STREQ tells the two apart.
    const Row rows[] = {
        {"C:\\Music\\a.mp3", "a.mp3", ".mp3"}, {"C:\\My.Music\\track", "track", ""},
        {"a/b/c.tar.gz", "c.tar.gz", ".gz"},   {"noext", "noext", ""},
        {"C:\\dir\\", "", ""},                 {"", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(afterLastSeparator(r.path), r.name) << r.path;
        EXPECT_STREQ(fileExtension(r.path), r.ext) << r.path;
    }
}

// Japanese, Greek, Cyrillic, an emoji and a combining accent: one to four bytes a character.
const char kMixed[] = "\xe6\x97\xa5\xce\x95\xd0\xa4\xf0\x9f\x8e\xb5" "e\xcc\x81";

TEST(Utf8, ValidityAndCharacters) {
    struct Row {
        const char* name;
        std::string text;
        bool valid;
        size_t chars;
    };
    // In malformed text each byte that belongs to no valid sequence counts as one character: "ab"
    // plus the two bytes of a cut sequence makes 4. The combining accent counts apart from its
    // 'e', which brings kMixed to 6. The last row passes a length because std::string would
    // otherwise stop at the zero.
    const Row rows[] = {
        {"ASCII", "abc", true, 3},
        {"mixed scripts", kMixed, true, 6},
        {"Latin-1 byte", "Caf\xe9", false, 4},
        {"overlong slash", "\xc0\xaf", false, 2},
        {"surrogate", "\xed\xa0\x80", false, 3},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, 4},
        {"cut at the end", "ab\xe6\x97", false, 4},
        {"zero inside", std::string("a\0b", 3), true, 3},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(isValidUtf8(r.text.data(), r.text.size()), r.valid) << r.name;
        EXPECT_EQ(utf8Chars(r.text.data(), r.text.size()), r.chars) << r.name;
    }
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
    // kMixed's characters end after bytes 3, 5, 7, 11, 12 and 14.
    const size_t n = std::strlen(kMixed);
    // Each pair is a byte limit and the largest character boundary not above it. The emoji fills
    // bytes 7 to 10, so a limit of 10 lacks its last byte and falls back to 7. A limit past the
    // end gives the whole length, 14.
    const size_t cuts[][2] = {{0, 0}, {1, 0}, {3, 3}, {4, 3}, {6, 5}, {10, 7}, {11, 11}, {13, 12}, {14, 14}, {99, 14}};
    for (const auto& c : cuts) EXPECT_EQ(utf8Cut(kMixed, n, c[0]), c[1]) << "at most " << c[0] << " bytes";
    // Here the limit is in characters and the result in bytes: four characters take 3 + 2 + 2 + 4
    // = 11.
    const size_t prefixes[][2] = {{0, 0}, {1, 3}, {2, 5}, {4, 11}, {5, 12}, {6, 14}, {7, 14}};
    for (const auto& p : prefixes) EXPECT_EQ(utf8CharsPrefix(kMixed, n, p[0]), p[1]) << p[0] << " characters";
    // A buffer filled up by a platform call may end in half a character.
    const size_t ends[][2] = {{14, 14}, {13, 12}, {10, 7}, {9, 7}, {8, 7}, {6, 5}, {4, 3}, {2, 0}, {0, 0}};
    for (const auto& e : ends) EXPECT_EQ(utf8WithoutCutEnd(kMixed, e[0]), e[1]) << e[0] << " bytes";
    // A byte that is no UTF-8 is one character.
    EXPECT_EQ(utf8Cut("\xff\xfe\xfd", 3, 2), 2u);
    // 0xE9 would open a three-byte sequence, but no continuation byte follows it, so it must
    // advance by one byte and not by three.
    EXPECT_EQ(utf8CharsPrefix("\xe9\xe9\xe9", 3, 2), 2u);
}

TEST(Utf8, Latin1BothWays) {
    // Latin-1's 0x80 is the control character U+0080, hence C2 80; only Windows-1252 puts the euro
    // sign there.
    EXPECT_EQ(latin1ToUtf8("Bj\xf6rk \x80", 7), "Bj\xc3\xb6rk \xc2\x80");
    struct Row {
        const char* utf8;
        const char* latin1;
        bool lossless;
    };
    const Row rows[] = {
        {"Bj\xc3\xb6rk", "Bj\xf6rk", true},
        {"\xc3\xbf\xc2\xa0", "\xff\xa0", true},
        {"5 \xe2\x82\xac", "5 ?", false},                    // the euro sign has no Latin-1 byte
        {"\xe6\x97\xa5\xf0\x9f\x8e\xb5!", "?" "?!", false},   // one '?' a character, not a byte
        {"e\xcc\x81", "e?", false},                          // a combining accent on its own
        {"Caf\xe9", "Caf?", false},                          // not UTF-8 at all
    };
    for (const Row& r : rows) {
        std::string out;
        EXPECT_EQ(utf8ToLatin1(r.utf8, std::strlen(r.utf8), out), r.lossless) << r.utf8;
        EXPECT_EQ(out, r.latin1) << r.utf8;
    }
}

TEST(Utf8, FoldsLettersOfLatinGreekAndCyrillic) {
    // The distance from capital to small letter varies, so one offset will not do: U+0416 moves by
    // 0x20, U+0401 by 0x50 and U+0178 down to U+00FF. In Latin Extended-A the capital is even at
    // U+0152 but odd at U+0141 and U+0179. Final sigma folds to the ordinary one, so that both
    // match the capital.
    const char32_t pairs[][2] = {
        {U'A', U'a'},   {U'\u00c9', U'\u00e9'}, {U'\u00de', U'\u00fe'}, {U'\u0178', U'\u00ff'},
        {U'\u0152', U'\u0153'}, {U'\u0179', U'\u017a'}, {U'\u0141', U'\u0142'}, {U'\u03a3', U'\u03c3'},
        {U'\u03c2', U'\u03c3'}, {U'\u0386', U'\u03ac'}, {U'\u038f', U'\u03ce'}, {U'\u0416', U'\u0436'},
        {U'\u0401', U'\u0451'},
    };
    for (const auto& p : pairs) EXPECT_EQ(foldCase(p[0]), p[1]) << unsigned(p[0]);
    // The multiplication sign U+00D7 lies among the accented capitals, 0x20 below the division
    // sign, and must be left out of their range.
    for (char32_t same : {U'\u00d7', U'\u00df', U'\u0131', U'\u65e5', U'1'}) EXPECT_EQ(foldCase(same), same);
}

// The record's code page, UTF-8 and the legacy Windows-1252 path, with outside text of
// either kind: what playlists, the settings file and old tags hand the program.
TEST(CodePage, OutsideTextInEitherCodePage) {
    struct Row {
        const char* name;
        std::string outside, asUtf8, as1252;
    };
    const Row rows[] = {
        {"ASCII", "C:\\a.mp3", "C:\\a.mp3", "C:\\a.mp3"},
        {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac", "caf\xe9 \x80"},
        {"Windows-1252 bytes", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac", "caf\xe9 \x80"},
        {"Japanese", "\xe6\x97\xa5", "\xe6\x97\xa5", "?"},
    };
    for (const CodePage* cp : {&kUtf8CodePage, &kWindows1252}) {
        // fromOutsideText takes no code page; it converts to the one set here. In "caf\xe9 \x80" a
        // space follows 0xE9, so the text is not UTF-8 and is read as Windows-1252.
        setRecordCodePage(cp);
        for (const Row& r : rows)
            EXPECT_EQ(fromOutsideText(r.outside), cp->utf8 ? r.asUtf8 : r.as1252) << r.name;
    }
    // The setting outlives the test: without this call the loop's last choice, kWindows1252, would
    // stay in force for the tests that follow.
    setRecordCodePage(nullptr);
}

// Tags' Unicode into the record and back: a text stops before an invalid sequence, and a
// character a code page lacks (a lone surrogate is none) becomes '?'.
TEST(CodePage, Utf16Conversions) {
    struct Utf8Row {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        bool valid;
    };
    // The literals are split before "cd" because a hex escape takes in every hex digit after it.
    // On failure the output keeps what was converted before the bad sequence, and "cd" behind it
    // is not picked up again.
    const Utf8Row utf8Rows[] = {
        {"an overlong sequence", "Ab\xe0\x80\xaf" "cd", u"Ab", false},
        {"U+0080 in three bytes", "Ab\xe0\x82\x80" "cd", u"Ab", false},
        {"a surrogate's bytes", "x\xed\xa0\x80y", u"x", false},
        {"cut at the end", "ok\xe6\x97", u"ok", false},
        {"whole", "\xe6\x97\xa5!", u"\u65e5!", true},
    };
    for (const Utf8Row& r : utf8Rows) {
        std::u16string out;
        EXPECT_EQ(utf8ToUtf16(r.utf8.data(), r.utf8.size(), out), r.valid) << r.name;
        EXPECT_EQ(out, r.utf16) << r.name;
    }
    const char16_t lone[] = {u'A', char16_t(0xD800), u'B'};
    for (const CodePage* cp : {&kWindows1252, &kUtf8CodePage}) {
        std::string out;
        EXPECT_FALSE(cp->fromUtf16(lone, 3, out));
        EXPECT_EQ(out, "A?B");
    }
}

TEST(CodePage, CountsCutsAndComparesPathsByCharacter) {
    setRecordCodePage(&kUtf8CodePage);
    const size_t n = std::strlen(kMixed);
    EXPECT_EQ(textChars(kMixed, n), 6u);
    EXPECT_EQ(textCut(kMixed, n, 4), 3u);
    char cell[5];
    // Five bytes leave room for four and the zero. The first character takes three, and the second
    // needs two more, so it is dropped whole.
    copyTextCut(cell, sizeof cell, kMixed);
    EXPECT_STREQ(cell, "\xe6\x97\xa5");
    EXPECT_TRUE(samePathNoCase("C:\\\xc3\x89T\xc3\x89.mp3", "c:\\\xc3\xa9t\xc3\xa9.MP3"));
    EXPECT_TRUE(samePathNoCase("\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1", "\xce\xb5\xce\x9b\xce\x9b\xce\x86\xce\x94\xce\x91"));  // Ελλάδα / εΛΛΆΔΑ
    // The capital and small forms may differ in the lead byte as well, as D0 A4 and D1 84 do, so
    // folding has to work on decoded characters and not on single bytes.
    EXPECT_TRUE(samePathNoCase("\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc", "\xd1\x84\xd0\x98\xd0\x9b\xd0\xac\xd0\x9c"));
    // Only case is folded; an accent still makes a different name.
    EXPECT_FALSE(samePathNoCase("\xc3\xa9", "e"));
    EXPECT_FALSE(samePathNoCase("\xe6\x97\xa5", "\xe6\x97\xa6"));
    setRecordCodePage(&kWindows1252);
    EXPECT_EQ(textChars(kMixed, n), n);  // a legacy code page: a byte is a character
    EXPECT_EQ(textCut("caf\xe9", 4, 3), 3u);
    EXPECT_TRUE(samePathNoCase("\xc9T\xc9", "\xe9t\xe9"));
    setRecordCodePage(nullptr);
}

TEST(Url, SchemeAndRoot) {
    struct Row {
        const char* text;
        UrlScheme scheme;
        std::size_t root;
    };
    const Row rows[] = {
        {"http://host/a.mp3", UrlScheme::Http, 7},  {"HTTPS://host/", UrlScheme::Https, 8},
        {"ftp://h/x", UrlScheme::Ftp, 6},           {"http:x", UrlScheme::Http, 0},
        {"Ftp:", UrlScheme::Ftp, 0},                {"C:\\http\\a.mp3", UrlScheme::None, 0},
        {"httpx://h", UrlScheme::None, 0},          {"", UrlScheme::None, 0},
        {"file:///c:/a.mp3", UrlScheme::None, 0},   {"http:/host/a.mp3", UrlScheme::Http, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(urlScheme(r.text), r.scheme) << r.text;
        EXPECT_EQ(isUrl(r.text), r.scheme != UrlScheme::None) << r.text;
        EXPECT_EQ(urlRootLength(r.text), r.root) << r.text;
    }
    EXPECT_EQ(urlScheme(nullptr), UrlScheme::None);
}

}  // namespace
}  // namespace quorbel
