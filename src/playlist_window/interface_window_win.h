// Skinned top-level windows ("Quorbel_Interface") and the skin drawing primitives they,
// the list view and the playlist window draw with: images from the skin archive, images
// of stacked states, and the nine-part tiled draw. An interface window has no frame of its
// own: its body drags it, a 4-pixel edge resizes it, the skin's mask colour shapes it, and
// its parts (verbs and indicators) are the only client area. What the window does is the
// owner's, through the callbacks of its record.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "base/win_handle.h"
#include "playlist_window/skin_archive.h"
#include "playlist_window/skin_definition.h"

namespace quorbel {

inline constexpr char kInterfaceClass[] = "Quorbel_Interface";
inline constexpr char kInterfaceTitle[] = "Quorbel Playlist";
inline constexpr int kResizeEdge = 4;  // pixels of the frame that resize, at 96 DPI

// Where a draw goes: coordinates are offset by (dx, dy); draws wholly outside clip (in
// the caller's coordinates) are skipped. shapeOnly marks the pass that paints the window
// shape into a one-bit bitmap: images only, no text.
struct DrawContext {
    HDC hdc;
    int dx, dy;
    RECT clip;
    bool shapeOnly = false;
};

// A bitmap compatible with the screen, owned (counted as GdiKind::Bitmap). An image that
// failed to load is empty and every primitive draws nothing for it.
struct SkinImage {
    UniqueBitmap bitmap;
    int width = 0, height = 0;
    explicit operator bool() const { return bool(bitmap); }
};

// An image of `count` states stacked top to bottom, each stateHeight high. Without a
// bitmap it is 0 x 0: neither drawn nor hit.
struct StateImage {
    SkinImage image;
    int stateHeight = 0;
    int count = 0;
};

// The inner rectangle of a tiled image in image coordinates (il, it, ir, ib).
struct TileRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The colour that blits from skin images treat as the window's holes.
void setSkinMaskColour(COLORREF colour);
COLORREF skinMaskColour();

// Holds the screen's context for the images loaded meanwhile (a skin's whole load).
class ScreenDcScope {
  public:
    ScreenDcScope();
    ~ScreenDcScope();
    ScreenDcScope(const ScreenDcScope&) = delete;
    ScreenDcScope& operator=(const ScreenDcScope&) = delete;

  private:
    HDC dc_;
};

// An archive entry decoded by the checked bitmap reader; empty when it is missing, does
// not begin with "BM" or is refused.
// At factor n every pixel is an n x n block (a skin shown on a high-DPI monitor).
SkinImage loadSkinImage(const SkinArchive* archive, const char* entryName, int n = 1);
StateImage makeStateImage(SkinImage image, int count);
void drawState(const DrawContext& ctx, int x, int y, const StateImage& image, int state);
void drawTiled(const DrawContext& ctx, const RECT& rect, const TileRect& borders, const SkinImage& image, bool frameOnly);

struct InterfaceWindow;
struct InterfacePart;

using PartDraw = void (*)(InterfacePart* part, const DrawContext& ctx);
using PartEvent = void (*)(InterfacePart* part);
using PartPoint = void (*)(InterfacePart* part, LPARAM point);

enum PartKind { kPartFixed = 0, kPartStretching = 1 };

struct InterfacePart {
    PartEvent destroy;
    PartDraw draw;
    PartEvent enter;
    PartEvent leave;
    PartPoint press;
    PartPoint release;
    RECT rect;  // client coordinates, from the layout
    std::uint32_t alignFlags;
    int kind;
    int a, b, c, d;                               // kPartStretching
    int posX, posY, partWidth, partHeight;        // kPartFixed
    InterfaceWindow* owner;
    void* data;
    InterfacePart* next;
};

// The owner's callbacks; any may be null. Filled before createInterfaceWindow.
struct InterfaceWindow {
    HWND hwnd;
    unsigned windowFlags;  // bit 0: resizable by the edge
    int dpi;               // the owner's DPI: the resize edge follows it (0 counts as 96)
    unsigned minWidth, minHeight;
    int x, y, width, height;
    unsigned regionFailed;  // a region could not be made once: never tried again
    unsigned leaveTracking;
    InterfacePart* hoverPart;
    InterfacePart* pressedPart;
    void (*onCreated)(InterfaceWindow* w, const RECT& client);
    void (*onDestroy)(InterfaceWindow* w);
    void (*onMoved)(InterfaceWindow* w, const RECT& screen, int sized);
    void (*onPaintWindow)(InterfaceWindow* w, const DrawContext& ctx);
    void (*onKey)(InterfaceWindow* w, int key, int alt, int ctrl, int shift);
    void (*onDropFiles)(InterfaceWindow* w, HDROP drop);
    void (*onFocus)(InterfaceWindow* w, int gained);
    LRESULT (*onAppMessage)(InterfaceWindow* w, UINT message, WPARAM wParam, LPARAM lParam);
    void (*onCommand)(InterfaceWindow* w, WPARAM wParam, LPARAM lParam);
    void (*onClose)(InterfaceWindow* w);
    // The window's monitor changed DPI; the system suggests the new rectangle. Without it
    // the window takes the rectangle.
    void (*onDpiChanged)(InterfaceWindow* w, int dpi, const RECT& suggested);
    unsigned dragMode;  // moves and the release go to the drag callbacks, not the parts
    void (*onDragMove)(InterfaceWindow* w, LPARAM point, WPARAM keys);
    void (*onDragEnd)(InterfaceWindow* w, LPARAM point, WPARAM keys);
    InterfacePart* parts;  // newest first
    void* user;            // the owner's own record
    int regionAttempts;    // how often a shape was built, for tests
};

int registerInterfaceClass();
void unregisterInterfaceClass();
// A zeroed record; the window owns it from creation on and frees it at WM_NCDESTROY.
InterfaceWindow* newInterfaceWindow();
// Creates the window; a rectangle smaller than the minimum size grows to it first.
HWND createInterfaceWindow(InterfaceWindow* window, const RECT& rect);

// A verb of the skin: drawn in its states, runs command (with 0, "perform") on a release
// over it after a press on it. The state image stays the skin's.
using VerbCommand = void (*)(int event, void* parameter);
InterfacePart* addVerb(InterfaceWindow* window, std::uint32_t alignFlags, int x, int y, const StateImage* image,
                       VerbCommand command);
// A text panel, registered under name for setIndicatorText.
InterfacePart* addIndicator(InterfaceWindow* window, const char* name, std::uint32_t alignFlags, int a, int b, int c,
                            int d);
void removeAllParts(InterfaceWindow* window);
// Lays the parts out for the window's size (on creation and every size change).
void layoutParts(InterfaceWindow* window);
// The parts, shape and owner's layout again at the same size (the skin was rebuilt), and
// a repaint.
void refreshInterfaceWindow(InterfaceWindow* window);

// The text of every indicator of that name (ignoring case); none clears it.
void setIndicatorText(const char* name, const char* text);
const char* indicatorText(const char* name);
// Frees the indicator texts (at program end).
void freeIndicatorTexts();

// What the indicators draw with: the skin's header images, font and colour. Installed
// with the playlist skin; until then indicators draw nothing.
struct IndicatorLook {
    const SkinImage* headerDown;
    TileRect headerBorders;
    HFONT font;
    COLORREF textColour;
};
void setIndicatorLook(const IndicatorLook& look);

}  // namespace quorbel
