// Internal to the desktop stand-in on Linux: the desktop model that both presenters (x11/ and wayland/)
// show. Window classes, the window tree and its records, device contexts, bitmaps, fonts, palettes,
// regions, movable memory and the message queue live here, with no X or Wayland type: what a window is
// on the display server hangs off its record (`x` on X11, `wl` on Wayland). Nothing outside
// nembra/platform/ includes this header.
#pragma once

#include "nembra/platform/common/bmp.h"
#include "nembra/platform/linux/region.h"
#include "nembra/platform/win.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace x11 {
struct XWindow;
}
namespace wayland {
struct Surface;
}
namespace model {

struct WindowClass {
    WNDCLASSEXA info;
    std::string name; // as registered; lookups ignore letter case
    ATOM atom = 0;
};

// Per-window data of a built-in control (the status bar); owned by its window record.
struct ControlData {
    virtual ~ControlData() = default;
};

struct WindowRecord {
    HWND handle = 0;
    HWND parent = 0;
    std::vector<HWND> children;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    int id = 0; // control identifier of a child window
    std::string title;
    bool invalid = false;    // needs WM_PAINT
    bool destroying = false; // DestroyWindow is under way
    HCURSOR cursor = 0;
    std::map<std::string, std::uintptr_t> props;
    int pixelFormat = 0; // SetPixelFormat's, 0 until then
    std::unique_ptr<ControlData> control;
    HRGN shape = 0; // the window region SetWindowRgn gave it; the window owns it
    // A captioned top-level window keeps the outer rectangle it was asked for, so that frame extents
    // the window manager reports late still give that size (FitsFrame, FitToFrame).
    RECT outer{};
    // What the window is on the display server: its X window (X11) or its surface (Wayland); the
    // other one stays empty.
    std::shared_ptr<x11::XWindow> x;
    std::shared_ptr<wayland::Surface> wl;
};

// A captioned top-level window: its client area is cut to fit the window manager's frame.
inline bool FitsFrame(const WindowRecord* rec) {
    return !(rec->style & WS_CHILD) && (rec->style & WS_CAPTION) == WS_CAPTION;
}

struct DeviceContext {
    HWND hwnd = 0; // 0: the screen
    HFONT font = 0;
    bool memory = false;  // made by CreateCompatibleDC: draws into its bitmap
    HBITMAP bitmap = 0;   // of a memory context
    HPALETTE palette = 0; // selected with SelectPalette; the stock palette until then
};

// A device-independent bitmap, bottom row first, rows padded to 4 bytes: the decoder's picture (indices
// of 1, 4 or 8 bits with their colour table, or 24-bit blue-green-red) or one that CreateDIBSection made
// (also 32 bits: blue, green, red, unused).
using Bitmap = bmp::Image;

// A block of movable global memory.
struct GlobalBlock {
    std::vector<std::uint8_t> bytes;
    int locks = 0;
};

// A logical font as CreateFontA asked for it, and the face that fontconfig matched to it.
struct FontObject {
    int height = 0;
    int width = 0;
    int escapement = 0;  // tenths of a degree
    int orientation = 0; // tenths of a degree
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    DWORD charSet = 0;
    std::string faceName; // as asked for; empty for none
    std::string file;     // the matched face's font file
    int faceIndex = 0;    // the face inside that file
};

// A rendering context: the GLXContext on X11, the EGLContext on Wayland.
struct GlContext {
    void* native = nullptr;
};

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // top row first
};

struct QueuedMessage {
    MSG msg;
    std::uint32_t character = 0; // Latin-1 character of a key press, for TranslateMessage
};

// All mutable state of the model (each presenter keeps its own beside it).
struct Platform {
    HANDLE32 nextHandle = 0x100;
    std::map<std::string, WindowClass> classes; // key: lower-case name
    ATOM nextAtom = 0xC000;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::unordered_map<HDC, DeviceContext> dcs;
    std::unordered_map<HGLRC, GlContext> glContexts;
    HGLRC currentContext = 0;
    HCURSOR shownCursor = 0;                                   // the last SetCursor's
    std::unordered_map<std::uintptr_t, HCURSOR> systemCursors; // by IDC_ number
    // Every size an icon has; _NET_WM_ICON carries them all.
    std::unordered_map<HICON, std::vector<IconImage>> icons;
    // On Wayland, a file cursor's pictures (premultiplied ARGB, top row first) with their hot spots: one,
    // or an animation's steps, each shown for its delay.
    struct CursorImage {
        IconImage image;
        int hotX = 0, hotY = 0;
        std::uint32_t delayMs = 0;
    };
    std::unordered_map<HCURSOR, std::vector<CursorImage>> cursorImages;
    std::unordered_map<HBRUSH, std::uint32_t> brushes; // 0x00RRGGBB
    std::unordered_map<HBITMAP, Bitmap> bitmaps;
    std::unordered_map<HFONT, FontObject> fonts;
    std::unordered_map<HPALETTE, std::vector<PALETTEENTRY>> palettes;
    std::unordered_map<HRGN, rgn::Region> regions;
    std::unordered_map<HGLOBAL, GlobalBlock> globals;
    std::size_t largestGlobal = 0; // since the last GlobalUsage(true)
    HBITMAP stockBitmap = 0;       // 1 x 1, 1 bit: what a new memory context holds
    HPALETTE stockPalette = 0;     // what a new context has selected
    HICON applicationIcon = 0;
    HBRUSH buttonFaceBrush = 0;
    HBRUSH nullBrush = 0; // GetStockObject(NULL_BRUSH): no colour, so windows of its class are never erased

    std::deque<QueuedMessage> queue;
    struct PendingCharacter {
        HWND hwnd = 0;
        LPARAM lParam = 0;
        std::uint32_t character = 0;
    } pendingCharacter; // of the key press last taken, for TranslateMessage
    bool quitPosted = false;
    int quitCode = 0;
    HWND capture = 0;
    POINT lastPointer; // screen position of the last pointer or key event
    bool keyDown[256] = {};

    HANDLE32 newHandle() { return nextHandle++; }
};

Platform& P();

WindowRecord* FindWindow(HWND hwnd);
WindowRecord* TopLevelOf(WindowRecord* rec);

// The program's file name (WM_CLASS on X11).
std::string ProgramName();

// An input message for the queue (messages.cpp): stamped with the time and the pointer's screen
// position `pt`, which becomes the last position reported. Either presenter makes its input with it.
QueuedMessage InputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);
void Post(const QueuedMessage& queued);
// Queues a pointer move: at most one move waits at the end of the queue, so a burst never builds a
// backlog; a newer one replaces it, carrying the latest position.
void PostMove(const QueuedMessage& move);
// A point as lParam carries it: x in the low 16 bits, y in the high 16.
inline LPARAM PackPoint(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

std::uint32_t BrushColor(HBRUSH brush, bool* known);

// The cursor theme's name of a system cursor; nullptr for any other.
const char* CursorShapeName(HCURSOR cursor);

// Registers the built-in control classes (the status bar) once.
void RegisterControlClasses();

// Shows width x height XRGB pixels (rows `stride` pixels apart) at x, y of a window's client area,
// through the presenter in use (present.cpp); parts outside the window are left out. False when the
// window could not take them.
bool ShowPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride);

} // namespace model
} // namespace desktop
} // namespace nembra
