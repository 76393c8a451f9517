// Skin bitmaps as 32-bit top-down DIB sections made from pixels our own reader checked;
// each handle lives in a counted wrapper, the only way to see a GDI leak under Wine.
#pragma once

#include <windows.h>

#include "player/bmp_reader.h"
#include "player/skin.h"

namespace quorbel {

// The pixels as a DIB section; empty when GDI refuses.
SkinBitmap makeSkinBitmap(const DecodedImage& image);

// A ".bmp" file; empty when it is missing, unreadable or refused by the reader.
SkinBitmap loadSkinBitmapFile(const char* path);

// A bitmap resource of the executable; empty when it is missing.
SkinBitmap loadSkinBitmapResource(int id);

// Reads a DIB section's pixels back (0x00RRGGBB, top-down); 0 when it is not one.
int readSkinBitmap(HBITMAP bitmap, DecodedImage& out);
// Any bitmap's pixels (a DIB section or one made compatible with a DC) the same way.
int readBitmapPixels(HBITMAP bitmap, DecodedImage& out);

}  // namespace quorbel
