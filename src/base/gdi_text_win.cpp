// The wide forms of GDI's text calls for 8-bit texts: a stack buffer holds the usual cell
// or title, a longer text takes the heap.
#include "base/gdi_text_win.h"

#include <cstring>
#include <vector>

namespace quorbel {
namespace {

class Wide {
public:
    Wide(const char* text, int length) {
        if (!text) return;
        const int bytes = length < 0 ? int(std::strlen(text)) : length;
        if (bytes == 0) return;
        size_ = MultiByteToWideChar(CP_ACP, 0, text, bytes, stack_, kStackChars);
        if (size_ > 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
        const int needed = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
        if (needed <= 0) return;
        heap_.resize(std::size_t(needed));
        size_ = MultiByteToWideChar(CP_ACP, 0, text, bytes, heap_.data(), needed);
        if (size_ < 0) size_ = 0;
    }
    const wchar_t* text() const { return heap_.empty() ? stack_ : heap_.data(); }
    int size() const { return size_; }

private:
    static constexpr int kStackChars = 512;
    wchar_t stack_[kStackChars];
    std::vector<wchar_t> heap_;
    int size_ = 0;
};

}  // namespace

int drawTextAnsi(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    Wide wide(text, length);
    return DrawTextW(dc, wide.text(), wide.size(), rect, format);
}

BOOL textOutAnsi(HDC dc, int x, int y, const char* text, int length) {
    Wide wide(text, length);
    return TextOutW(dc, x, y, wide.text(), wide.size());
}

BOOL textExtentAnsi(HDC dc, const char* text, int length, SIZE* size) {
    Wide wide(text, length);
    return GetTextExtentPoint32W(dc, wide.text(), wide.size(), size);
}

}  // namespace quorbel
