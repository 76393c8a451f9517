// GDI text from the program's 8-bit texts. GDI's own ANSI calls convert with the system's
// code page, not the process's (which the manifest makes UTF-8), so every text is turned
// into UTF-16 through the process's code page here and drawn with the wide calls.
//
// Threads: any; each call uses only the device context it is given.
#pragma once

#include <windows.h>

namespace quorbel {

// DrawTextW of the text (length -1: up to its NUL).
int drawTextAnsi(HDC dc, const char* text, int length, RECT* rect, UINT format);
// TextOutW of the text.
BOOL textOutAnsi(HDC dc, int x, int y, const char* text, int length);
// GetTextExtentPoint32W of the text.
BOOL textExtentAnsi(HDC dc, const char* text, int length, SIZE* size);

}  // namespace quorbel
