// The test-side desktop driver on Windows: the calls of driver.h over the system's own services, so
// that a suite drives a window there as it drives one on X (see driver.h).
#include "driver.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

HWND AsWindow(unsigned long id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
unsigned long AsId(HWND window) {
    // Window handles are 32-bit values on 64-bit Windows too (they are shared with 32-bit processes).
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring TitleOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A visible window of that title: a top-level window or any window below one.
struct TitleSearch {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK CheckTitle(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TitleSearch*>(data);
    if (IsWindowVisible(window) && TitleOf(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CheckTopLevel(HWND top, LPARAM data) {
    if (!CheckTitle(top, data))
        return FALSE;
    EnumChildWindows(top, CheckTitle, data);
    return reinterpret_cast<TitleSearch*>(data)->found ? FALSE : TRUE;
}

HWND FindByTitle(const std::wstring& title) {
    TitleSearch search{title};
    EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int MillisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Key names as X names them (the names the suites use), as the keyboard reports them on Windows: the
// virtual-key code, and whether the key sits in the extended block (arrows, right-hand modifiers, the
// keypad's Enter and slash).
struct Key {
    std::string_view name;
    WORD vk;
    bool extended;
};

constexpr Key kKeys[] = {
    {"Escape", VK_ESCAPE, false},
    {"Return", VK_RETURN, false},
    {"Tab", VK_TAB, false},
    {"space", VK_SPACE, false},
    {"BackSpace", VK_BACK, false},
    {"Delete", VK_DELETE, true},
    {"Left", VK_LEFT, true},
    {"Right", VK_RIGHT, true},
    {"Up", VK_UP, true},
    {"Down", VK_DOWN, true},
    {"Home", VK_HOME, true},
    {"End", VK_END, true},
    {"Prior", VK_PRIOR, true},
    {"Next", VK_NEXT, true},
    {"Insert", VK_INSERT, true},
    {"Shift_L", VK_SHIFT, false},
    {"Shift_R", VK_SHIFT, false},
    {"Control_L", VK_CONTROL, false},
    {"Control_R", VK_CONTROL, true},
    {"Alt_L", VK_MENU, false},
    {"Alt_R", VK_MENU, true},
    {"Num_Lock", VK_NUMLOCK, true},
    {"Caps_Lock", VK_CAPITAL, false},
    {"KP_Add", VK_ADD, false},
    {"KP_Subtract", VK_SUBTRACT, false},
    {"KP_Multiply", VK_MULTIPLY, false},
    {"KP_Divide", VK_DIVIDE, true},
    {"KP_Enter", VK_RETURN, true},
};

Key KeyNamed(const std::string& name) {
    for (const Key& key : kKeys)
        if (key.name == name)
            return key;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return {name, static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0]))), false};
    if (name.size() >= 2 && name[0] == 'F' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24)
            return {name, static_cast<WORD>(VK_F1 + n - 1), false};
    }
    if (name.size() == 4 && name.rfind("KP_", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3])))
        return {name, static_cast<WORD>(VK_NUMPAD0 + (name[3] - '0')), false};
    throw std::invalid_argument("no Windows key for the key name " + name);
}

void SendKey(const std::string& name, bool up) {
    const Key key = KeyNamed(name);
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key.vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key.vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof input);
}

void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Absolute moves in the 0..65535 range the system scales to the screen: the smallest value that lands on
// the pixel, as the system rounds down. The move and the flags go as one input.
void SendMouseAt(DWORD flags, int rootX, int rootY) {
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    SendMouse(flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (rootX * 65536L + width - 1) / width,
              (rootY * 65536L + height - 1) / height);
}

DWORD DownFlag(int button) {
    return button == 1 ? MOUSEEVENTF_LEFTDOWN : button == 2 ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_RIGHTDOWN;
}
DWORD UpFlag(int button) {
    return button == 1 ? MOUSEEVENTF_LEFTUP : button == 2 ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_RIGHTUP;
}

// A small window of the driver's own that takes the input focus away from the window under test.
HWND ElsewhereWindow() {
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "XsupportElsewhere";
        RegisterClassA(&wc);
        const int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
        return CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "elsewhere", WS_POPUP | WS_VISIBLE, right - 8,
                               bottom - 8, 8, 8, nullptr, nullptr, wc.hInstance, nullptr);
    }();
    return window;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Desktop

Desktop::Desktop(const std::string&) {}
Desktop::Desktop() {}
Desktop::~Desktop() = default;

bool Desktop::wayland() const { return false; }

void Desktop::holdUntilGone() {}

unsigned long Desktop::waitForWindow(const std::string& titleUtf8, std::chrono::milliseconds timeout) {
    const std::wstring title = Wide(titleUtf8);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (HWND found = FindByTitle(title))
            return AsId(found);
        const int left = MillisLeft(deadline);
        if (left == 0)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
    }
}

bool Desktop::waitForWindowGone(const std::string& titleUtf8, std::chrono::milliseconds timeout) {
    const std::wstring title = Wide(titleUtf8);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!FindByTitle(title))
            return true;
        const int left = MillisLeft(deadline);
        if (left == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
    }
}

// The area the program draws in, in screen coordinates: the client area (on X the window itself, the
// window manager's frame being another window).
std::optional<Desktop::Geometry> Desktop::geometry(unsigned long id) {
    const HWND window = AsWindow(id);
    RECT client{};
    POINT origin{0, 0};
    if (!IsWindow(window) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return std::nullopt;
    return Geometry{origin.x, origin.y, client.right, client.bottom};
}

std::optional<Desktop::Geometry> Desktop::frameGeometry(unsigned long id) {
    RECT outer{};
    if (!GetWindowRect(AsWindow(id), &outer))
        return std::nullopt;
    return Geometry{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

std::string Desktop::title(unsigned long id) { return Utf8(TitleOf(AsWindow(id))); }

std::string Desktop::wmClassName(unsigned long id) {
    char name[256] = {};
    GetClassNameA(AsWindow(id), name, sizeof name);
    return name;
}

std::vector<unsigned long> Desktop::children(unsigned long id) {
    std::vector<unsigned long> found;
    for (HWND child = GetWindow(AsWindow(id), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        found.push_back(AsId(child));
    return found;
}

std::vector<Desktop::Geometry> Desktop::shapeRectangles(unsigned long id) {
    const HWND window = AsWindow(id);
    RECT outer{};
    if (!GetWindowRect(window, &outer))
        return {};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    std::vector<Geometry> out;
    if (GetWindowRgn(window, region) == ERROR) { // no shape: the whole window
        out.push_back({0, 0, outer.right - outer.left, outer.bottom - outer.top});
    } else {
        std::vector<std::uint8_t> bytes(GetRegionData(region, 0, nullptr));
        auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
        if (!bytes.empty() && GetRegionData(region, static_cast<DWORD>(bytes.size()), data) == bytes.size()) {
            for (DWORD i = 0; i < data->rdh.nCount; ++i) {
                RECT r;
                std::memcpy(&r, data->Buffer + i * sizeof r, sizeof r);
                out.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
            }
        }
    }
    DeleteObject(region);
    return out;
}

unsigned long Desktop::root() const { return AsId(GetDesktopWindow()); }
int Desktop::screenWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int Desktop::screenHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

// The client area's pixels as they stand on the screen.
std::vector<std::uint8_t> Desktop::captureRgb(unsigned long id, int& width, int& height) {
    const std::optional<Geometry> where = geometry(id);
    if (!where || where->width <= 0 || where->height <= 0)
        return {};
    width = where->width;
    height = where->height;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, where->x, where->y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const int rows =
        copied ? GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bgrx.data(), &info, DIB_RGB_COLORS) : 0;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (rows != height)
        return {};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3] = bgrx[i * 4 + 2];
        rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        rgb[i * 3 + 2] = bgrx[i * 4];
    }
    return rgb;
}

void Desktop::keyDown(const std::string& keysymName) { SendKey(keysymName, false); }
void Desktop::keyUp(const std::string& keysymName) { SendKey(keysymName, true); }
void Desktop::tapKeyWithModifier(const std::string& mod, const std::string& key) {
    keyDown(mod);
    tapKey(key);
    keyUp(mod);
}

void Desktop::movePointer(int rootX, int rootY) { SendMouseAt(0, rootX, rootY); }

Desktop::Point Desktop::pointer() {
    POINT where{};
    GetCursorPos(&where);
    return {where.x, where.y};
}

void Desktop::buttonDown(int button) { SendMouse(DownFlag(button)); }
void Desktop::buttonUp(int button) { SendMouse(UpFlag(button)); }
void Desktop::pressAt(int rootX, int rootY, int button) { SendMouseAt(DownFlag(button), rootX, rootY); }
void Desktop::releaseAt(int rootX, int rootY, int button) { SendMouseAt(UpFlag(button), rootX, rootY); }
// The root window stands for "somewhere else": a window of the driver's own takes the focus.
void Desktop::setInputFocus(unsigned long id) {
    HWND window = AsWindow(id);
    if (window == GetDesktopWindow())
        window = ElsewhereWindow();
    SetForegroundWindow(window);
    SetFocus(window);
}

unsigned long Desktop::inputFocus() { return AsId(GetForegroundWindow()); }

// What the close box does: the system menu's Close.
bool Desktop::moveWindow(unsigned long id, int x, int y) {
    const HWND window = AsWindow(id);
    RECT outer{};
    POINT client{0, 0};
    if (!GetWindowRect(window, &outer) || !ClientToScreen(window, &client))
        return false;
    if (!SetWindowPos(window, nullptr, x - (client.x - outer.left), y - (client.y - outer.top), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
        return false;
    POINT now{0, 0};
    return ClientToScreen(window, &now) && now.x == x && now.y == y;
}

void Desktop::sendCloseRequest(unsigned long id) { PostMessageA(AsWindow(id), WM_SYSCOMMAND, SC_CLOSE, 0); }

void Desktop::sync() { GdiFlush(); }

// ---------------------------------------------------------------------------------------------------------------
// ChildProcess

namespace {

// One argument as CreateProcess's command line quotes it (the rules of CommandLineToArgvW).
std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// The parent's environment with `changes` applied ("NAME=value" sets, "NAME" removes), as the block
// CreateProcess takes.
std::string EnvironmentBlock(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    if (char* block = GetEnvironmentStringsA()) {
        for (const char* p = block; *p; p += std::strlen(p) + 1)
            entries.emplace_back(p);
        FreeEnvironmentStringsA(block);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(entries, [&](const std::string& e) {
            return e.size() > name.size() && e[name.size()] == '=' &&
                   _strnicmp(e.c_str(), name.c_str(), name.size()) == 0;
        });
        if (change.find('=') != std::string::npos)
            entries.push_back(change);
    }
    std::string block;
    for (const std::string& e : entries)
        block += e + '\0';
    return block + '\0';
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env, std::string workdir) {
    if (argv.empty())
        throw std::invalid_argument("ChildProcess needs a program");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul =
        CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    std::string commandLine;
    for (const std::string& arg : argv)
        commandLine += (commandLine.empty() ? "" : " ") + Quoted(arg);
    std::string environment = EnvironmentBlock(env);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                                        workdir.empty() ? nullptr : workdir.c_str(), &startup, &info);
    const DWORD error = GetLastError();
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        throw std::runtime_error("cannot start " + argv[0] + " (error " + std::to_string(error) + ")");
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = static_cast<int>(info.dwProcessId);
    outPipe_ = outRead;
    errPipe_ = errRead;
}

ChildProcess::~ChildProcess() {
    if (process_) {
        if (!status_)
            TerminateProcess(process_, 137);
        CloseHandle(process_);
    }
    for (void* pipe : {outPipe_, errPipe_})
        if (pipe)
            CloseHandle(pipe);
}

void ChildProcess::drainPipe(void*& pipe, std::string& sink) {
    while (pipe) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            CloseHandle(pipe); // the child's end is closed
            pipe = nullptr;
            return;
        }
        if (available == 0)
            return;
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) || read == 0)
            return;
        sink.append(buffer, read);
    }
}

void ChildProcess::drain(int timeoutMs) {
    drainPipe(outPipe_, out_);
    drainPipe(errPipe_, err_);
    if (timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
}

bool ChildProcess::running() {
    if (status_ || !process_)
        return false;
    drain(0);
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    status_ = static_cast<int>(code);
    return false;
}

// There are no signals: the child is ended with 128 + signal as its exit code, as a shell reports one.
void ChildProcess::kill(int signal) {
    if (process_ && !status_)
        TerminateProcess(process_, static_cast<UINT>(128 + signal));
}

// ---------------------------------------------------------------------------------------------------------------

std::array<std::uint8_t, 3> buttonFaceRgb() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return {GetRValue(face), GetGValue(face), GetBValue(face)};
}

std::string programPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string buildDir() {
    const std::string exe = programPath();
    return exe.substr(0, exe.find_last_of("\\/"));
}

} // namespace driver
