// The process code page under the manifest: UTF-8, names of any script through the ANSI
// file calls, the legacy code page that older files hold, and path comparison.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/text_codepage.h"

namespace quorbel {
namespace {

TEST(ProcessCodePage, IsUtf8UnderTheManifest) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    EXPECT_TRUE(platformCodePage().utf8);
    EXPECT_TRUE(recordIsUtf8());
    // Older files were written in the locale's code page, which GetACP no longer names.
    std::u16string wide;
    legacyCodePage().toUtf16("caf\xe9 \x80", 6, wide);
    EXPECT_EQ(wide, u"caf\u00e9 \u20ac");
    EXPECT_EQ(fromOutsideText(std::string("caf\xe9")), "caf\xc3\xa9");
}

TEST(ProcessCodePage, AnsiFileCallsCarryAnyName) {
    char dir[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof dir, dir), 0u);
    const std::string name = std::string(dir) + "\xe6\x97\xa5\xe6\x9c\xac-\xce\x95\xce\xbb-\xd0\xa4-\xf0\x9f\x8e\xb5.txt";
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    WIN32_FIND_DATAA found;
    HANDLE f = FindFirstFileA(name.c_str(), &found);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FindClose(f);
    EXPECT_STREQ(found.cFileName, afterLastSeparator(name.c_str()));
    // The same name in capitals is the same file, as the file system folds it.
    EXPECT_TRUE(samePathNoCase(name.c_str(), (std::string(dir) + "\xe6\x97\xa5\xe6\x9c\xac-\xce\x95\xce\x9b-"
                                                                  "\xd1\x84-\xf0\x9f\x8e\xb5.TXT").c_str()));
    EXPECT_FALSE(samePathNoCase(name.c_str(), (std::string(dir) + "x.txt").c_str()));
    EXPECT_TRUE(DeleteFileA(name.c_str()));
}

}  // namespace
}  // namespace quorbel
