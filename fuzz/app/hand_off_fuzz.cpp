// Any received hand-off block: the split stays inside the block and every text it gives
// ends at a zero byte there; both command-line passes then take the texts without harm,
// and building a block from them splits back into the same texts. The sender's texts come
// from a Windows command line, which carries at most 32 767 characters: from such texts
// the sender's absolute arguments stay within that too (argv[0] passes through whole).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/hand_off.h"
#include "base/settings.h"

using namespace quorbel;

namespace {

constexpr size_t kCommandLineChars = 32767;

int somePath(void*, const char* path) { return static_cast<int>(std::strlen(path) % 3); }
int someExtension(void*, const char* path) { return std::strlen(path) % 2 == 0; }
const char* folder(void*) { return "C:\\q\\"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint64_t declared = data[0] | (data[1] << 8);
    std::vector<char> block(data + 2, data + size);  // exactly the bytes: overreads are caught
    const char* texts[kHandOffMaxTexts];
    const int n = decodeHandOff(declared, block.data(), block.size(), texts);
    if (n < 0 || n > kHandOffMaxTexts || static_cast<uint64_t>(n) > declared) std::abort();
    const char* end = block.data() + block.size();
    for (int i = 0; i < n; ++i) {
        if (texts[i] < block.data() || texts[i] >= end) std::abort();
        if (!std::memchr(texts[i], '\0', static_cast<size_t>(end - texts[i]))) std::abort();
    }
    std::string again = encodeHandOff(n, texts);
    const char* back[kHandOffMaxTexts];
    if (decodeHandOff(static_cast<uint64_t>(n), again.data(), again.size(), back) != n) std::abort();
    for (int i = 0; i < n; ++i)
        if (std::strcmp(back[i], texts[i]) != 0) std::abort();

    static CommandLineHost host = [] {
        CommandLineHost h = commandLineHost();
        h.pathKind = somePath;
        h.takesExtension = someExtension;
        h.programFolder = folder;
        return h;
    }();
    setCommandLineHost(&host);
    settings() = Settings{};
    applyOptions(n, texts, nullptr);
    addFileArguments(n, texts);
    size_t chars = 0;
    for (int i = 0; i < n; ++i) chars += std::strlen(texts[i]) + 1;
    if (chars > kCommandLineChars) return 0;  // more than any command line the sender had
    for (const std::string& a : absoluteArguments(n, texts))
        if (a.size() > kCommandLineChars) std::abort();
    return 0;
}
