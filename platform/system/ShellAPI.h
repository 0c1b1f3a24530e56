#pragma once

#include "Windows.h"

class QMenu;

#include <QMetaType>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 1;
constexpr UINT NIF_ICON = 2;
constexpr UINT NIF_TIP = 4;

// The notification-area icon record in its first, 88-byte form.
struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[64];
};
static_assert(sizeof(NOTIFYICONDATA) == 88);
static_assert(offsetof(NOTIFYICONDATA, cbSize) == 0);
static_assert(offsetof(NOTIFYICONDATA, hWnd) == 4);
static_assert(offsetof(NOTIFYICONDATA, uID) == 8);
static_assert(offsetof(NOTIFYICONDATA, uFlags) == 12);
static_assert(offsetof(NOTIFYICONDATA, uCallbackMessage) == 16);
static_assert(offsetof(NOTIFYICONDATA, hIcon) == 20);
static_assert(offsetof(NOTIFYICONDATA, szTip) == 24);

// Adds, changes or removes a notification-area icon, known by the pair of
// hWnd and uID. Returns non-zero on success. Mouse actions on an icon come
// back as its uCallbackMessage, posted to its hWnd with the mouse message
// in lParam and uID in wParam.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA *data);

// The menu of the icon known by hWnd and uID, for a host that draws an
// icon's menu itself (a StatusNotifierItem host shows it on the right click
// and tells the item nothing). An XEmbed tray reports the right press, and
// the icon's owner opens the menu then. nullptr: no menu. It applies from
// the icon's next NIM_ADD on.
void SetNotifyIconMenu(HWND hWnd, UINT uID, QMenu *menu);

// The menu given to a host that draws an icon's menu itself: first
// "Restore", which calls activate (what the host's Activate does), then the
// icon's own items, the same actions, so a choice there runs the same
// command.
std::unique_ptr<QMenu> HostMenu(const QMenu &own, const std::function<void()> &activate);

// The shell behind Shell_NotifyIconA. The real one is built on
// QSystemTrayIcon; tests install one of their own.
class TNotifyShell {
public:
    virtual ~TNotifyShell() = default;
    virtual BOOL NotifyIcon(DWORD message, const NOTIFYICONDATA &data) = 0;
    virtual void SetIconMenu(HWND hWnd, UINT uID, QMenu *menu) = 0;
};

// Puts a shell in place and returns the one it replaces; nullptr puts the
// real shell back. The caller keeps ownership of the shell it installs.
TNotifyShell *SetNotifyShell(TNotifyShell *shell);

// The two kinds of notification area. An XEmbed tray passes the mouse on
// as it is; a StatusNotifierItem host keeps the clicks to itself and tells
// the item only what they mean: Activate (its left click) and ContextMenu.
enum class TTrayHost { XEmbed, StatusNotifier };
Q_DECLARE_METATYPE(TTrayHost)

// The mouse messages that a tray icon's report from Qt stands for on a
// host of this kind, in the order they are posted. A host's Activate is
// the user's way to open the program there, as the double click is on an
// XEmbed tray, so it stands for the whole double click: a press, then the
// second press.
std::vector<UINT> TrayMouseMessages(int activationReason, TTrayHost host);
