#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The few system types, messages and services that the program's components
// are written against. Handles are 32-bit numbers, as the records that carry
// them have room for no more.
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using WPARAM = std::int32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using HWND = std::uint32_t;
using HICON = std::uint32_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_CLOSE = 0xF060;

// A window message as a window procedure receives it.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};
static_assert(sizeof(TMessage) == 16);

// WM_SYSCOMMAND: the command type and the cursor's position.
struct TWMSysCommand {
    UINT Msg = WM_SYSCOMMAND;
    WPARAM CmdType = 0;
    std::int16_t XPos = 0;
    std::int16_t YPos = 0;
    LRESULT Result = 0;
};
static_assert(sizeof(TWMSysCommand) == 16);

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The cursor's position in screen coordinates.
BOOL GetCursorPos(TPoint *point);

// Hidden message receivers: each handle passes every message sent or posted
// to it to its method, until it is deallocated. Messages for a handle that is
// gone are dropped.
using TWndMethod = std::function<void(TMessage &Message)>;
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND handle);
// Delivers at once and returns the answer; 0 for an unknown handle.
LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers from the event loop, once the current handler has returned. A
// handler that throws is reported through the application's error box.
BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
