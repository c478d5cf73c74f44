// The desktop services on Windows: the system's own calls, brought into nembra::desktop (win::) so the
// library's code names them the same way on both platforms. A few calls are ours:
//
//   LoadImageA        BMP files (IMAGE_BITMAP with LR_LOADFROMFILE) go through the library's own decoder
//                     (common/bmp.h) into a DIB section, so a file loads, or is refused with the same
//                     reason, on both platforms; other images go to the system.
//   LoadCursorFromFileA
//                     the system's loader; a file it refuses is read by the library's own cursor-file
//                     reader (common/curfile.h) to say why on standard error, as on Linux.
//   Get/Set/RemovePropA
//                     window properties as pointer-sized integers, the library's own type for them.
//   HaveDisplay       always true: a Windows desktop is always there.
//   Latin1ToUtf8      the library's messages on standard error are UTF-8 on both platforms.
#pragma once

#include "nembra/nembra.h"

#include <cstdint>
#include <string>

namespace nembra {
inline namespace desktop {

// Windows, classes, messages.
using ::BeginPaint;
using ::CallWindowProcA;
using ::CreateStatusWindowA;
using ::CreateWindowExA;
using ::DefWindowProcA;
using ::DestroyWindow;
using ::DispatchMessageA;
using ::EndPaint;
using ::GetClassInfoExA;
using ::GetClientRect;
using ::GetDlgCtrlID;
using ::GetForegroundWindow;
using ::GetMessageA;
using ::GetModuleHandleA;
using ::GetParent;
using ::GetWindowLongPtrA;
using ::GetWindowRect;
using ::GetWindowTextA;
using ::InvalidateRect;
using ::IsWindow;
using ::MessageBoxA;
using ::MoveWindow;
using ::PeekMessageA;
using ::PostMessageA;
using ::PostQuitMessage;
using ::RegisterClassA;
using ::RegisterClassExA;
using ::SendMessageA;
using ::SetWindowLongPtrA;
using ::SetWindowTextA;
using ::ShowWindow;
using ::TranslateMessage;
using ::UpdateWindow;

// Input, system.
using ::GetCapture;
using ::GetCursorPos;
using ::GetSystemMetrics;
using ::GetTickCount;
using ::ReleaseCapture;
using ::SetCapture;
using ::SetCursorPos;

// Device contexts and GL.
using ::ChoosePixelFormat;
using ::GetDC;
using ::ReleaseDC;
using ::SetPixelFormat;
using ::SwapBuffers;
using ::wglCreateContext;
using ::wglDeleteContext;
using ::wglGetCurrentContext;
using ::wglMakeCurrent;
using ::wglUseFontOutlinesA;

// GDI objects: bitmaps, palettes, regions, fonts.
using ::BitBlt;
using ::CombineRgn;
using ::CreateCompatibleDC;
using ::CreateDIBSection;
using ::CreateFontA;
using ::CreateHalftonePalette;
using ::CreatePalette;
using ::CreateRectRgn;
using ::DeleteDC;
using ::DeleteObject;
using ::ExtCreateRegion;
using ::GetCurrentObject;
using ::GetDIBColorTable;
using ::GetDIBits;
using ::GetObjectA;
using ::GetRgnBox;
using ::GetStockObject;
using ::GetSysColorBrush;
using ::GetWindowRgn;
using ::PtInRegion;
using ::RealizePalette;
using ::SelectObject;
using ::SelectPalette;
using ::SetWindowRgn;

// Cursors, icons, memory.
using ::DestroyCursor;
using ::GlobalAlloc;
using ::GlobalFree;
using ::GlobalLock;
using ::GlobalReAlloc;
using ::GlobalUnlock;
using ::LoadCursorA;
using ::LoadIconA;
using ::SetCursor;

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
HCURSOR LoadCursorFromFileA(const char* file);

BOOL SetPropA(HWND hwnd, const char* name, std::uintptr_t value);
std::uintptr_t GetPropA(HWND hwnd, const char* name);
std::uintptr_t RemovePropA(HWND hwnd, const char* name);

bool HaveDisplay();
std::string Latin1ToUtf8(const char* text);

} // namespace desktop
} // namespace nembra
