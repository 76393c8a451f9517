// Names the calling thread where the system keeps thread names (a debugger, a crash
// reader, and under Wine the process's task list show it); a no-op elsewhere.
#pragma once

namespace quorbel {

void nameThisThread(const wchar_t* name);

}  // namespace quorbel
