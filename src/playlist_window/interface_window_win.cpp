// Skin drawing primitives and the "Quorbel_Interface" window class. The window procedure
// is a dispatch list; parts hold the only client area, so the body answers as caption
// and frame and the system moves, resizes and maximises the window itself.
#include "playlist_window/interface_window_win.h"

#include <windowsx.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/gdi_text_win.h"
#include "base/text.h"
#include "base/dpi_win.h"
#include "player/bmp_reader.h"
#include "player/skin_scale.h"
#include "player/window_shape_win.h"
#include "resources/resource_ids.h"

namespace quorbel {

namespace {

// Pixels of this colour in a skin image end up outside the window's shape. SourceDc sets it as the
// background colour of each source context, and that is what decides the bits when updateRegion
// paints into its one-bit bitmap.
COLORREF gMaskColour = RGB(255, 0, 255);
HDC gScreenDc = nullptr;  // held by a ScreenDcScope while a skin loads
IndicatorLook gIndicatorLook{};

// --- primitives -------------------------------------------------------------------------

struct SourceDc {
    // Members are built in this order and destroyed in reverse, so select is gone before the
    // context it works on is deleted. Swapping the two would also hand select a context that does
    // not exist yet.
    UniqueDc dc;
    SelectGuard select;
    SourceDc(HDC target, HBITMAP bitmap) : dc(CreateCompatibleDC(target)), select(dc.get(), bitmap) {
        // In a copy from a colour bitmap to a one-bit one, GDI turns pixels equal to the source's
        // background colour into 1 and the others into 0. In a colour to colour copy the setting
        // has no effect.
        if (dc) SetBkColor(dc.get(), gMaskColour);
    }
};

}  // namespace

// Scopes may nest: an inner one finds gScreenDc set, keeps dc_ null and releases nothing, so the
// outermost scope both fetches and returns the context.
ScreenDcScope::ScreenDcScope() : dc_(gScreenDc ? nullptr : GetDC(nullptr)) {
    if (dc_) gScreenDc = dc_;
}
ScreenDcScope::~ScreenDcScope() {
    if (!dc_) return;
    gScreenDc = nullptr;
    ReleaseDC(nullptr, dc_);
}

// Takes effect at the next draw. The shape of a window that is already open follows only when
// updateRegion runs again, for example through refreshInterfaceWindow.
void setSkinMaskColour(COLORREF colour) {
    gMaskColour = colour;
}
COLORREF skinMaskColour() {
    return gMaskColour;
}

// Reads the entry, decodes it, enlarges it by n when n is above 1 and copies the pixels into a
// bitmap in the screen's format. A failure at any step gives an empty SkinImage, which drawState
// and drawTiled skip.
SkinImage loadSkinImage(const SkinArchive* archive, const char* entryName, int n) {
    unsigned char* bytes = nullptr;
    std::uint32_t length = 0;
    if (!readArchiveEntry(archive, entryName, &bytes, &length)) return {};
    DecodedImage decoded;
    // The length is tested before the two signature bytes are read, so an entry of 0 or 1 bytes is
    // turned down without touching the buffer. The buffer is freed right after, whether or not
    // decoding worked, as the pixels live in decoded.
    bool ok = length >= 2 && bytes[0] == 'B' && bytes[1] == 'M' && decodeBmpFile(bytes, length, decoded);
    freeArchiveBuffer(bytes);
    if (ok && n > 1) {
        DecodedImage scaled;
        ok = scaleImage(decoded, n, scaled);
        decoded = std::move(scaled);
    }
    if (!ok) return {};
    // One screen context for a whole skin load when a ScreenDcScope holds one: fetching it
    // costs more than making the bitmap.
    HDC screen = gScreenDc ? gScreenDc : GetDC(nullptr);
    SkinImage image;
    // The bitmap must be made from the screen's context: one made from a fresh memory context
    // would be monochrome.
    image.bitmap.reset(CreateCompatibleBitmap(screen, decoded.width, decoded.height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = decoded.width;
    info.bmiHeader.biHeight = -decoded.height;  // the reader's rows run top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // SetDIBits returns the number of rows it copied, so anything short of the full height counts
    // as a failure. The result is kept in set because a context fetched here must be released
    // before either return.
    bool set = image.bitmap && SetDIBits(screen, image.bitmap.get(), 0, UINT(decoded.height), decoded.pixels.data(),
                                         &info, DIB_RGB_COLORS) == decoded.height;
    if (!gScreenDc) ReleaseDC(nullptr, screen);
    if (!set) return {};
    image.width = decoded.width;
    image.height = decoded.height;
    return image;
}

// Cuts a vertical strip of count equal pictures. The division drops a remainder: 62 rows for 3
// states give a stateHeight of 20, and the last 2 rows are never drawn. With an empty image or a
// count of 0 or less the image stays empty, and drawState draws nothing.
StateImage makeStateImage(SkinImage image, int count) {
    StateImage s;
    s.count = count;
    if (image && count > 0) {
        s.stateHeight = image.height / count;
        s.image = std::move(image);
    }
    return s;
}

// The state selects the rows to copy: with a stateHeight of 20, state 2 takes rows 40 to 59. A
// state out of range draws nothing rather than reading beyond the strip.
void drawState(const DrawContext& ctx, int x, int y, const StateImage& image, int state) {
    if (!image.image || state < 0 || state >= image.count) return;
    SourceDc source(ctx.hdc, image.image.bitmap.get());
    BitBlt(ctx.hdc, x + ctx.dx, y + ctx.dy, image.image.width, image.stateHeight, source.dc.get(), 0,
           state * image.stateHeight, SRCCOPY);
}

namespace {

// One band of the tiled draw: both corners, then the repeated middle, cut to fit.
void tileRow(HDC dc, HDC source, const RECT& r, int y, int height, int sourceY, const TileRect& t, int L, int R,
             bool middle) {
    BitBlt(dc, r.left, y, L, height, source, 0, sourceY, SRCCOPY);
    BitBlt(dc, r.right - R, y, R, height, source, t.right, sourceY, SRCCOPY);
    // The test also guards the loop below, whose step would be zero or negative without a middle
    // piece, so that it would never reach the right corner.
    if (!middle || t.left >= t.right) return;
    int piece = t.right - t.left;
    for (int x = r.left + L; x < r.right - R; x += piece) {
        // The last piece is cut where the right corner begins. For a band from 0 to 100 with L and
        // R of 10 and a piece of 30, x runs 10, 40, 70 and the last width is 20.
        int w = x + piece > r.right - R ? r.right - R - x : piece;
        BitBlt(dc, x, y, w, height, source, t.left, sourceY, SRCCOPY);
    }
}

// Both ranges are half open: a band that ends exactly at clip.top has no row inside and is
// skipped.
bool meets(int top, int bottom, const RECT& clip) {
    return bottom > clip.top && top < clip.bottom;
}

}  // namespace

// Draws the image as a frame of fixed corners with repeated edges and a repeated middle. With
// frameOnly the middle bands draw just their left and right borders, while the top and bottom
// bands stay complete.
void drawTiled(const DrawContext& ctx, const RECT& rect, const TileRect& t, const SkinImage& image, bool frameOnly) {
    if (!image) return;
    if (rect.bottom < ctx.clip.top || rect.left > ctx.clip.right || rect.top > ctx.clip.bottom) return;
    RECT r = rect, clip = ctx.clip;
    // rect and the clip come in window coordinates; dx and dy move both to the target's, so the
    // band tests below compare like with like.
    OffsetRect(&r, ctx.dx, ctx.dy);
    OffsetRect(&clip, ctx.dx, ctx.dy);
    SourceDc source(ctx.hdc, image.bitmap.get());
    HDC dc = ctx.hdc, src = source.dc.get();
    // TileRect holds positions in the image, not border sizes. Left and top equal the size of the
    // near borders, but the far ones must be subtracted: an image 30 wide with t.right at 20 has a
    // right border of 10.
    int L = t.left, T = t.top, R = image.width - t.right, B = image.height - t.bottom;
    if (T > 0 && meets(r.top, r.top + T, clip)) tileRow(dc, src, r, r.top, T, 0, t, L, R, true);
    if (B > 0 && meets(r.bottom - B, r.bottom, clip)) tileRow(dc, src, r, r.bottom - B, B, t.bottom, t, L, R, true);
    // As in tileRow, a piece of no height must not reach the loop, which would not advance.
    if (t.top < t.bottom) {
        int piece = t.bottom - t.top;
        for (int y = r.top + T; y < r.bottom - B; y += piece) {
            int h = y + piece > r.bottom - B ? r.bottom - B - y : piece;
            if (meets(y, y + h, clip)) tileRow(dc, src, r, y, h, t.top, t, L, R, !frameOnly);
        }
    }
}

// --- indicator texts ---------------------------------------------------------------------

namespace {

// An entry stays when its text is taken away: present then turns false and indicatorText returns
// null. An empty text with present set is a different case and still returns a string.
struct IndicatorText {
    std::string name;
    std::string text;
    bool present;
};
// The part belongs to its window; this is only a pointer to it. indicatorDestroy removes the entry
// before the part is deleted.
struct RegisteredIndicator {
    std::string name;
    InterfacePart* part;
};
std::vector<IndicatorText> gTexts;  // never shrunk while the program runs
std::vector<RegisteredIndicator> gIndicators;

// The pointer leads into gTexts and is good only until the next entry is added, which may move the
// vector's storage. Names compare without regard to case.
IndicatorText* findText(const char* name) {
    for (IndicatorText& t : gTexts)
        if (sameNoCase(t.name.c_str(), name)) return &t;
    return nullptr;
}

}  // namespace

// Adds an entry on the first use of a name, even when text is null, and overwrites it afterwards,
// so each name has one entry. Windows showing the name are only marked for repainting; they fetch
// the text when they draw.
void setIndicatorText(const char* name, const char* text) {
    if (!name) return;
    IndicatorText* entry = findText(name);
    if (!entry) entry = &gTexts.emplace_back(IndicatorText{name, {}, false});
    entry->present = text != nullptr;
    entry->text = text ? text : "";
    for (const RegisteredIndicator& r : gIndicators)
        if (sameNoCase(r.name.c_str(), name)) InvalidateRect(r.part->owner->hwnd, &r.part->rect, FALSE);
}

// The returned text belongs to the entry. It must be used before the same name is set again or the
// texts are freed.
const char* indicatorText(const char* name) {
    const IndicatorText* t = name ? findText(name) : nullptr;
    return t && t->present ? t->text.c_str() : nullptr;
}

void freeIndicatorTexts() {
    // clear alone would keep the vector's storage; the shrink request that follows asks for that
    // to be given back too.
    gTexts.clear();
    gTexts.shrink_to_fit();
}

// The structure is copied, but headerDown in it is a pointer, so the image must outlive every draw
// that uses this look. Nothing is repainted here.
void setIndicatorLook(const IndicatorLook& look) {
    gIndicatorLook = look;
}

// --- parts -------------------------------------------------------------------------------

namespace {

// State of one verb, owned by its part through data and deleted by verbDestroy. The image is
// borrowed and read at each draw, so it must live as long as the part.
struct VerbData {
    const StateImage* image;
    int visualState;  // 0 normal, 1 pressed, 2 hover
    VerbCommand command;
    // Set from the press until the release or a cancel, also while the pointer is elsewhere.
    // visualState alone could not tell a held verb that the pointer left from an idle one.
    int mouseDown;
};

struct IndicatorData {
    std::string name;
};

VerbData* verbOf(InterfacePart* p) {
    return static_cast<VerbData*>(p->data);
}

void invalidatePart(InterfacePart* p) {
    // Before WM_NCCREATE there is no window handle, and InvalidateRect with a null handle would
    // repaint every window on the screen.
    if (p->owner->hwnd) InvalidateRect(p->owner->hwnd, &p->rect, FALSE);
}

void verbDraw(InterfacePart* p, const DrawContext& ctx) {
    drawState(ctx, p->rect.left, p->rect.top, *verbOf(p)->image, verbOf(p)->visualState);
}
void verbEnter(InterfacePart* p) {
    // Coming back with the button still down shows the verb pressed again, so that releasing there
    // runs it.
    verbOf(p)->visualState = verbOf(p)->mouseDown ? 1 : 2;
    invalidatePart(p);
}
void verbLeave(InterfacePart* p) {
    verbOf(p)->visualState = 0;
    invalidatePart(p);
}
void verbPress(InterfacePart* p, LPARAM) {
    VerbData* v = verbOf(p);
    v->mouseDown = 1;
    // Only a hovered verb turns pressed. One still at 0 waits for verbEnter, which sees mouseDown
    // and sets 1.
    if (v->visualState == 2) v->visualState = 1;
    invalidatePart(p);
}
void verbRelease(InterfacePart* p, LPARAM) {
    VerbData* v = verbOf(p);
    v->mouseDown = 0;
    // State 1 means that the press began here and the pointer is over the verb now. Leaving sets
    // 0, so a release elsewhere runs nothing.
    bool run = v->visualState == 1;
    if (run) v->visualState = 2;
    invalidatePart(p);
    // The command comes last, after the state is settled: it may close the window and so delete
    // this part, and nothing here reads v or p afterwards.
    if (run && v->command) v->command(0, p->owner->hwnd);
}
// The press ends without a release over the verb (the capture went elsewhere).
void verbCancel(InterfacePart* p) {
    verbOf(p)->mouseDown = 0;
    verbOf(p)->visualState = 0;
    invalidatePart(p);
}
void verbDestroy(InterfacePart* p) {
    delete verbOf(p);
}

void indicatorDraw(InterfacePart* p, const DrawContext& ctx) {
    const IndicatorLook& look = gIndicatorLook;
    // Until setIndicatorLook has supplied an image there is nothing to draw with. drawTiled does
    // not test for a rectangle left of the clip, so that is done here.
    if (p->rect.right < ctx.clip.left || !look.headerDown) return;
    drawTiled(ctx, p->rect, look.headerBorders, *look.headerDown, false);
    const char* text = indicatorText(static_cast<IndicatorData*>(p->data)->name.c_str());
    if (ctx.shapeOnly || !text) return;  // light text in a one-bit shape would punch holes
    RECT r = p->rect;
    // Narrows the rectangle to the space between the image's side borders and moves it by dx in
    // the same step. For a rectangle from 100 to 300, borders.left 8, borders.right 20, an image
    // 30 wide and dx 5, the text runs from 113 to 295.
    r.left += look.headerBorders.left + ctx.dx;
    r.right -= look.headerDown->width - look.headerBorders.right - ctx.dx;
    r.top += ctx.dy;
    r.bottom += ctx.dy;
    SelectGuard font(ctx.hdc, look.font);
    SetTextColor(ctx.hdc, look.textColour);
    int oldMode = SetBkMode(ctx.hdc, TRANSPARENT);
    drawTextAnsi(ctx.hdc, text, -1, &r, DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
    SetBkMode(ctx.hdc, oldMode);
}
void indicatorDestroy(InterfacePart* p) {
    // The registry entry must go with the part, or the next setIndicatorText for that name would
    // follow a pointer to freed memory. The loop stops at once because erase invalidates the
    // iterator.
    for (auto it = gIndicators.begin(); it != gIndicators.end(); ++it)
        if (it->part == p) {
            gIndicators.erase(it);
            break;
        }
    delete static_cast<IndicatorData*>(p->data);
}

// Links the part in at the head, so the list runs from the newest to the oldest. paintContent and
// partAt both walk it that way: where parts overlap, the one added last is seen and gets the
// click.
InterfacePart* newPart(InterfaceWindow* w) {
    auto* p = new InterfacePart{};
    p->owner = w;
    p->next = w->parts;
    w->parts = p;
    return p;
}

// An empty or inverted rectangle is neither drawn, nor cut from the clip, nor hit.
bool hasArea(const RECT& r) {
    return r.right > r.left && r.bottom > r.top;
}

InterfacePart* partAt(InterfaceWindow* w, POINT pt) {
    for (InterfacePart* p = w->parts; p; p = p->next)
        if (hasArea(p->rect) && PtInRect(&p->rect, pt)) return p;
    return nullptr;
}

}  // namespace

// Only records the placement: the part has no rectangle, and so is neither drawn nor hit, until
// layoutParts runs. On an open window call refreshInterfaceWindow after adding parts.
InterfacePart* addVerb(InterfaceWindow* window, std::uint32_t alignFlags, int x, int y, const StateImage* image,
                       VerbCommand command) {
    InterfacePart* p = newPart(window);
    p->destroy = verbDestroy;
    p->draw = verbDraw;
    p->enter = verbEnter;
    p->leave = verbLeave;
    p->press = verbPress;
    p->release = verbRelease;
    p->alignFlags = alignFlags;
    p->kind = kPartFixed;
    p->posX = x;
    p->posY = y;
    // A missing image gives a size of 0. hasArea then keeps paintContent from calling verbDraw,
    // which dereferences the image pointer without a test.
    p->partWidth = image && image->image ? image->image.width : 0;
    p->partHeight = image && image->image ? image->stateHeight : 0;
    p->data = new VerbData{image, 0, command, 0};
    return p;
}

// An indicator has no press handler: it counts as a hit, so the window cannot be dragged by it,
// but a click on it does nothing. What a, b, c and d mean depends on alignFlags, see layoutParts.
InterfacePart* addIndicator(InterfaceWindow* window, const char* name, std::uint32_t alignFlags, int a, int b, int c,
                            int d) {
    InterfacePart* p = newPart(window);
    p->destroy = indicatorDestroy;
    p->draw = indicatorDraw;
    p->alignFlags = alignFlags;
    p->kind = kPartStretching;
    p->a = a, p->b = b, p->c = c, p->d = d;
    p->data = new IndicatorData{name ? name : ""};
    gIndicators.push_back({name ? name : "", p});
    return p;
}

void removeAllParts(InterfaceWindow* window) {
    // Both pointers lead into the list and must be dropped before its parts are deleted, or a
    // later mouse message would use freed memory.
    window->hoverPart = window->pressedPart = nullptr;
    while (InterfacePart* p = window->parts) {
        // Each part is unlinked before its destroy handler runs. The handler frees what data
        // points to, the delete below the part itself.
        window->parts = p->next;
        if (p->destroy) p->destroy(p);
        delete p;
    }
}

void layoutParts(InterfaceWindow* w) {
    const int W = w->width, H = w->height;
    for (InterfacePart* p = w->parts; p; p = p->next) {
        RECT& r = p->rect;
        if (p->kind == kPartFixed) {
            // posX is the distance from the edge the part is aligned to. In a window 300 wide, a
            // part 20 wide with posX 5 runs from 5 to 25 with ALIGN_LEFT, and from 275 to 295
            // without it.
            r.left = p->alignFlags & ALIGN_LEFT ? p->posX : W - p->partWidth - p->posX;
            r.right = r.left + p->partWidth;
            r.top = p->alignFlags & ALIGN_TOP ? p->posY : H - p->partHeight - p->posY;
            r.bottom = r.top + p->partHeight;
        } else {
            // The flags change the meaning of a and c. With W 300, a 10 and c 20: left and right
            // together give 10 to 280, c being the right margin; left alone gives 10 to 30, c
            // being the width; right alone gives 270 to 280, a being the width; neither gives 270
            // to 290. The rows below do the same with b and d.
            r.left = p->alignFlags & ALIGN_LEFT ? p->a : W - p->c - p->a;
            r.right = p->alignFlags & ALIGN_RIGHT ? W - p->c : r.left + p->c;
            r.top = p->alignFlags & ALIGN_TOP ? p->b : H - p->d - p->b;
            r.bottom = p->alignFlags & ALIGN_BOTTOM ? H - p->d : r.top + p->d;
        }
    }
}

// --- the window --------------------------------------------------------------------------

namespace {

// Null before WM_NCCREATE has stored the record and again once WM_NCDESTROY has cleared it.
InterfaceWindow* recordOf(HWND hwnd) {
    return reinterpret_cast<InterfaceWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Parts first, each cut from the clip once drawn, then the owner's background in the rest.
void paintContent(InterfaceWindow* w, const DrawContext& ctx) {
    for (InterfacePart* p = w->parts; p; p = p->next) {
        if (!p->draw || !hasArea(p->rect)) continue;
        p->draw(p, ctx);
        ExcludeClipRect(ctx.hdc, p->rect.left + ctx.dx, p->rect.top + ctx.dy, p->rect.right + ctx.dx,
                        p->rect.bottom + ctx.dy);
    }
    if (w->onPaintWindow) w->onPaintWindow(w, ctx);
}

// The shape: everything painted into a one-bit bitmap, where the mask colour turns to 1.
void updateRegion(InterfaceWindow* w) {
    // One failure ends all further attempts for this window, which keeps the shape it has;
    // createInterfaceWindow resets the flag.
    if (w->regionFailed || w->width <= 0 || w->height <= 0) return;
    ++w->regionAttempts;
    UniqueBitmap mask(CreateBitmap(w->width, w->height, 1, 1, nullptr));
    UniqueDc dc(CreateCompatibleDC(nullptr));
    UniqueRegion region;
    if (mask && dc) {
        {
            SelectGuard select(dc.get(), mask.get());
            RECT all{0, 0, w->width, w->height};
            // A bitmap made without initial bits has undefined contents. Starting from 0 makes
            // whatever nobody paints count as part of the window, not as mask.
            PatBlt(dc.get(), 0, 0, w->width, w->height, BLACKNESS);
            DrawContext ctx{dc.get(), 0, 0, all, true};
            // paintContent cuts each part out of the clip, and RestoreDC takes those cuts back.
            int saved = SaveDC(dc.get());
            paintContent(w, ctx);
            RestoreDC(dc.get(), saved);
        }
        // This stands outside the block so that select is destroyed first: GDI does not allow the
        // bits of a bitmap to be read while it is selected into a context.
        region = regionFromMask(mask.get());
    }
    if (!region) {
        w->regionFailed = 1;
        return;
    }
    if (SetWindowRgn(w->hwnd, region.get(), TRUE)) region.release();  // the system owns it now
}

LRESULT onCreate(InterfaceWindow* w, HWND, const CREATESTRUCTA* cs) {
    w->x = cs->x, w->y = cs->y, w->width = cs->cx, w->height = cs->cy;
    // Parts added before the window was created get their rectangles here. The shape is made last
    // because it paints the parts and the owner's background.
    layoutParts(w);
    if (w->onCreated) w->onCreated(w, RECT{0, 0, w->width, w->height});
    updateRegion(w);
    return 0;
}

void onPaint(InterfaceWindow* w, HWND hwnd) {
    PaintScope paint(hwnd);
    DrawContext ctx{paint.get(), 0, 0, {}, false};
    // The clip is the bounding box of what needs repainting. The draw functions use it to skip
    // work; the context's own clip still does the exact cutting.
    GetClipBox(paint.get(), &ctx.clip);
    paintContent(w, ctx);
}

// Without a suggested rectangle (none given) the window keeps its own.
void onDpiChanged(InterfaceWindow* w, int dpi, const RECT* suggested) {
    RECT now{};
    GetWindowRect(w->hwnd, &now);
    const RECT to = suggested ? *suggested : now;
    // An owner with a handler takes over the whole change, the new size included; otherwise the
    // window just moves to the rectangle.
    if (w->onDpiChanged) {
        w->onDpiChanged(w, dpi, to);
        return;
    }
    SetWindowPos(w->hwnd, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void onMinMax(InterfaceWindow* w, HWND hwnd, MINMAXINFO* info) {
    info->ptMinTrackSize = {LONG(w->minWidth), LONG(w->minHeight)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{};
    if (GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        work = monitor.rcWork;
        // The maximised position is counted from the monitor's own corner, not from the desktop's.
        // On a monitor from 1920 to 3840 whose work area starts at 1960, the position becomes 40
        // and the width 1880, which leaves the taskbar free.
        OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    }
    info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
    info->ptMaxTrackSize = info->ptMaxSize;
    info->ptMaxPosition = {work.left, work.top};
}

// DefWindowProc never sees this message, so WM_SIZE and WM_MOVE are not sent; everything that
// depends on position or size must start from here. A plain move skips the layout and the costly
// shape.
void onPositionChanged(InterfaceWindow* w, const WINDOWPOS* pos) {
    w->x = pos->x, w->y = pos->y, w->width = pos->cx, w->height = pos->cy;
    bool sized = !(pos->flags & SWP_NOSIZE);
    if (sized) {
        layoutParts(w);
        updateRegion(w);
    }
    if (w->onMoved) w->onMoved(w, RECT{w->x, w->y, w->x + w->width, w->y + w->height}, sized ? 1 : 0);
}

}  // namespace

// Does the work of a resize without one, for when parts or skin change under an open window. The
// owner's onMoved is told that the size changed so that it lays out its own contents too.
void refreshInterfaceWindow(InterfaceWindow* w) {
    if (!w || !w->hwnd) return;
    layoutParts(w);
    updateRegion(w);
    if (w->onMoved) w->onMoved(w, RECT{w->x, w->y, w->x + w->width, w->y + w->height}, 1);
    InvalidateRect(w->hwnd, nullptr, FALSE);
}

namespace {

LRESULT onHitTest(InterfaceWindow* w, LPARAM lParam) {
    // The message carries screen coordinates, signed because monitors left of or above the primary
    // one have negative ones. Subtracting the window's corner gives client coordinates, as the
    // client area covers the whole window.
    POINT pt{GET_X_LPARAM(lParam) - w->x, GET_Y_LPARAM(lParam) - w->y};
    // Parts come before the resize edges: a verb in a corner stays clickable, and the window
    // cannot be resized by the pixels it covers.
    if (partAt(w, pt)) return HTCLIENT;
    if (w->windowFlags & 1) {
        const int edge = scaleToDpi(kResizeEdge, w->dpi);
        bool left = pt.x < edge, right = pt.x > w->width - edge;
        if (pt.y < edge) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (pt.y > w->height - edge) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }
    return HTCAPTION;
}

void requestLeave(InterfaceWindow* w) {
    if (w->leaveTracking) return;
    // A request yields a single WM_MOUSELEAVE, so it has to be made again after each one. If the
    // call fails the flag stays 0 and the next change of part tries again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, w->hwnd, 0};
    w->leaveTracking = TrackMouseEvent(&track) ? 1 : 0;
}

void hover(InterfaceWindow* w, InterfacePart* part) {
    // Moves within one part end here, so a verb is repainted only when the pointer crosses its
    // border.
    if (part == w->hoverPart) return;
    requestLeave(w);
    if (w->hoverPart && w->hoverPart->leave) w->hoverPart->leave(w->hoverPart);
    if (w->pressedPart && part && part != w->pressedPart) return;  // another verb stays normal
    w->hoverPart = part;
    if (part && part->enter) part->enter(part);
}

void leaveAll(InterfaceWindow* w) {
    if (!w->hoverPart) return;
    requestLeave(w);
    if (w->hoverPart->leave) w->hoverPart->leave(w->hoverPart);
    w->hoverPart = nullptr;
}

void onMouseMove(InterfaceWindow* w, WPARAM keys, LPARAM lParam) {
    // During a drag the moves belong to the owner, and no part lights up under the pointer.
    if (w->dragMode) {
        if (w->onDragMove) w->onDragMove(w, lParam, keys);
        return;
    }
    hover(w, partAt(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
}

void onButtonDown(InterfaceWindow* w, LPARAM lParam) {
    InterfacePart* p = partAt(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (!p || !p->press) return;
    // With the capture held, the release reaches this window even when the button comes up outside
    // it; without it a verb could stay pressed.
    SetCapture(w->hwnd);
    w->pressedPart = p;
    p->press(p, lParam);
}

void onButtonUp(InterfaceWindow* w, WPARAM keys, LPARAM lParam) {
    if (w->dragMode) {
        w->dragMode = 0;  // before the owner lets the capture go, so the drag ends once
        if (w->onDragEnd) w->onDragEnd(w, lParam, keys);
        return;
    }
    InterfacePart* p = w->pressedPart;
    if (!p) return;
    w->pressedPart = nullptr;  // before the capture goes, so the loss is no cancel
    ReleaseCapture();
    // By now neither pressedPart nor the capture refers to the part, so a command may open a menu
    // or a message box, or remove the part.
    if (p->release) p->release(p, lParam);
}

// The capture went elsewhere (another window, a message box, alt+tab): nothing runs and
// nothing stays pressed.
void onCaptureChanged(InterfaceWindow* w, HWND newCapture) {
    // The message names the window that gains the capture. Taking it again while holding it is no
    // loss.
    if (newCapture == w->hwnd) return;
    if (InterfacePart* p = w->pressedPart) {
        w->pressedPart = nullptr;
        // verbCancel reads data as VerbData, so the part must first be known for a verb; its
        // release handler tells.
        if (p->release == verbRelease) verbCancel(p);
    }
    if (w->dragMode) {
        w->dragMode = 0;
        if (w->onDragEnd) {
            // This message has no pointer position. The cursor's place is converted to client
            // coordinates and packed as a mouse message would carry it, so onDragEnd gets the same
            // form either way.
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(w->hwnd, &pt);
            w->onDragEnd(w, MAKELPARAM(pt.x, pt.y), 0);
        }
    }
}

void onKey(InterfaceWindow* w, WPARAM key) {
    if (!w->onKey) return;
    // The high bit of GetKeyState, and so a negative value, means the key is down, as of the
    // message being handled. VK_MENU is the Alt key.
    auto down = [](int vk) { return GetKeyState(vk) < 0 ? 1 : 0; };
    w->onKey(w, int(key), down(VK_MENU), down(VK_CONTROL), down(VK_SHIFT));
}

LRESULT CALLBACK interfaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* w = static_cast<InterfaceWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        // Stored here because CreateWindowExA returns only after WM_CREATE, and the shape and the
        // owner's onCreated need the handle by then.
        w->hwnd = hwnd;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        auto icon = [&](int size) {
            // Icons loaded with LR_SHARED belong to the system, so nothing destroys them when the
            // window goes.
            return reinterpret_cast<LPARAM>(
                LoadImageA(instance, MAKEINTRESOURCEA(IDI_QUORBEL), IMAGE_ICON, size, size, LR_SHARED));
        };
        SendMessageA(hwnd, WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
        SendMessageA(hwnd, WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    InterfaceWindow* w = recordOf(hwnd);
    if (!w) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: return onCreate(w, hwnd, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        // The owner's handler runs while the parts still exist. The record itself must last until
        // WM_NCDESTROY, since more messages can come in between.
        if (w->onDestroy) w->onDestroy(w);
        removeAllParts(w);
        return 0;
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so any later message finds no record and goes to
        // DefWindowProcA.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete w;
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE) SetFocus(hwnd);
        return 0;
    case WM_SETFOCUS: if (w->onFocus) w->onFocus(w, 1); return 0;
    case WM_KILLFOCUS: if (w->onFocus) w->onFocus(w, 0); return 0;
    case WM_PAINT: onPaint(w, hwnd); return 0;
    case WM_CLOSE:
        // Without a handler the message goes on to DefWindowProcA, which destroys the window.
        if (!w->onClose) break;
        w->onClose(w);
        return 0;
    case WM_GETMINMAXINFO: onMinMax(w, hwnd, reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGED: onPositionChanged(w, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    // Leaving the proposed rectangle unchanged makes the whole window client area, with no room
    // for a system frame; the return value asks for a full repaint on a change of size.
    case WM_NCCALCSIZE: return WVR_REDRAW;
    case WM_NCHITTEST: return onHitTest(w, lParam);
    // Returning 1 lets the activation change go ahead while keeping DefWindowProcA from drawing
    // its standard title bar over the skin.
    case WM_NCACTIVATE: return 1;
    case WM_NCPAINT: return 0;
    // The pointer is over the body or an edge, which onHitTest reports as caption and frame. Hover
    // ends, and the break still lets the system move or resize the window.
    case WM_NCMOUSEMOVE: leaveAll(w); break;
    case WM_MOUSELEAVE:
        leaveAll(w);
        // Cleared only after leaveAll, whose requestLeave would otherwise ask for another notice
        // although the pointer has gone.
        w->leaveTracking = 0;
        return 0;
    case WM_KEYDOWN:
    // System keys do not reach DefWindowProcA either, so Alt+F4 closes the window only if the
    // owner's onKey sees to it.
    case WM_SYSKEYDOWN: onKey(w, wParam); return 0;
    case WM_COMMAND: if (w->onCommand) w->onCommand(w, wParam, lParam); return 0;
    case WM_MOUSEMOVE: onMouseMove(w, wParam, lParam); return 0;
    case WM_LBUTTONDOWN: onButtonDown(w, lParam); return 0;
    case WM_LBUTTONUP: onButtonUp(w, wParam, lParam); return 0;
    case WM_CAPTURECHANGED: onCaptureChanged(w, reinterpret_cast<HWND>(lParam)); return 0;
    case WM_DROPFILES: if (w->onDropFiles) w->onDropFiles(w, reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DPICHANGED: onDpiChanged(w, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam)); return 0;
    default:
        // WM_APP starts at 0x8000. Registered messages, which start at 0xC000, come this way too.
        if (message >= 0x8000 && w->onAppMessage) return w->onAppMessage(w, message, wParam, lParam);
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int registerInterfaceClass() {
    // The background brush stays null, so the system erases nothing before painting; parts and
    // onPaintWindow have to cover the area between them.
    WNDCLASSA wc{};
    wc.lpfnWndProc = interfaceProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kInterfaceClass;
    return RegisterClassA(&wc) ? 1 : 0;
}

void unregisterInterfaceClass() {
    // Windows refuses this while a window of the class still exists, so the windows must be
    // destroyed first.
    UnregisterClassA(kInterfaceClass, GetModuleHandleA(nullptr));
}

// Fill in the minimum size, the handlers and the parts before createInterfaceWindow, which already
// uses them. Once WM_NCCREATE has stored the record it belongs to the window, and WM_NCDESTROY
// deletes it.
InterfaceWindow* newInterfaceWindow() {
    return new InterfaceWindow{};
}

HWND createInterfaceWindow(InterfaceWindow* window, const RECT& rect) {
    // Bit 0 turns on the resize edges in onHitTest.
    window->windowFlags = 1;
    window->regionFailed = 0;
    // WM_GETMINMAXINFO arrives before the record is stored, so the minimum is applied here.
    RECT r = rect;
    // The left and top edges stay put and the window grows to the right and down: a width of 200
    // with a minimum of 275 ends at left + 275.
    if (r.right - r.left < LONG(window->minWidth)) r.right = r.left + LONG(window->minWidth);
    if (r.bottom - r.top < LONG(window->minHeight)) r.bottom = r.top + LONG(window->minHeight);
    // WS_THICKFRAME and the box styles draw nothing here, but the system needs them to resize,
    // minimise and maximise the window. The last argument hands the record to WM_NCCREATE.
    return CreateWindowExA(WS_EX_ACCEPTFILES, kInterfaceClass, kInterfaceTitle,
                           WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                           r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), window);
}

}  // namespace quorbel
