// What the add-files dialog hands back, taken apart: one full path, or a folder followed
// by names. Portable, so the joins are tested natively.
#pragma once

#include <cstddef>

#include "base/settings.h"

namespace quorbel {

// The dialog's buffer of `size` bytes; fileOffset is where the first name starts (the
// dialog's own offset). Calls onPath for each chosen file whose joined path fits the
// platform's path limit, in the dialog's order, and skips longer ones. lastDirectory gets
// the folder to remember (a lone file's folder, or the returned folder with a trailing
// backslash). Returns the number of paths given to onPath.
using ChosenPathFn = void (*)(void* context, const char* path);
int forEachChosenFile(const char* buffer, std::size_t size, std::size_t fileOffset, ChosenPathFn onPath,
                      void* context, char (&lastDirectory)[kPathBytes]);

}  // namespace quorbel
