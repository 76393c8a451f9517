#include "base/thread_name_win.h"

#include <windows.h>

namespace quorbel {

void nameThisThread(const wchar_t* name) {
    // Looked up: Windows before 10 has no such call.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    if (set) set(GetCurrentThread(), name);
}

}  // namespace quorbel
