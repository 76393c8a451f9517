// Window shapes as regions: from a colour bitmap with a key colour (the player window)
// and from a one-bit mask (the interface windows).
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/win_handle.h"

namespace quorbel {

// None (an empty wrapper) when no pixel is transparent, or the pixels cannot be fetched.
UniqueRegion regionFromColourKey(HBITMAP bitmap, std::uint32_t key);
// Set bits (white) are transparent; none when no bit is set.
UniqueRegion regionFromMask(HBITMAP mask);

}  // namespace quorbel
