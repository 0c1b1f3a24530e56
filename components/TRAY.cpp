#include "TRAY.h"

#include "TApplication.h"

#include <algorithm>
#include <cstring>

std::int32_t TrayIconCount = 0;

TTRAY::TTRAY(QObject *AOwner) : TComponent(AOwner) {
    FWindowHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
    FIcon = new TIcon;
    // Shares the application's picture; the application keeps its own icon.
    if (Application)
        FIcon->Assign(Application->Icon());
    FIconID = TrayIconCount;
    ++TrayIconCount;
}

TTRAY::~TTRAY() {
    SetVisible(false);
    DeallocateHWnd(FWindowHandle);
    delete FIcon;
}

void TTRAY::SetIcon(const TIcon *value) {
    FIcon->Assign(value);
    UpdateIcon();
}

void TTRAY::SetToolTip(const AnsiString &value) {
    if (value == FToolTip)
        return;
    FToolTip = value;
    UpdateIcon();
}

// A tray host that draws the icon's menu itself needs it before the right
// click, which it does not report.
void TTRAY::SetPopupmenu(TPopupMenu *value) {
    FPopupMenu = value;
    SetNotifyIconMenu(FWindowHandle, static_cast<UINT>(FIconID), value ? value->Menu() : nullptr);
}

void TTRAY::SetVisible(bool value) {
    if (value == FVisible)
        return;
    if (ComponentState() & csDesigning) {
        FVisible = value;
        return;
    }
    NOTIFYICONDATA IconData;
    FillIconData(IconData);
    if (value) {
        if (Shell_NotifyIconA(NIM_ADD, &IconData))
            FVisible = true;
    } else {
        if (Shell_NotifyIconA(NIM_DELETE, &IconData))
            FVisible = false;
    }
}

void TTRAY::FillIconData(NOTIFYICONDATA &IconData) const {
    IconData.cbSize = sizeof(NOTIFYICONDATA);
    IconData.hWnd = FWindowHandle;
    IconData.uID = static_cast<UINT>(FIconID);
    IconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    IconData.uCallbackMessage = WM_TRAYICON;
    IconData.hIcon = FIcon->Handle();
    // The tip field holds 63 characters and the terminating zero; a longer
    // tooltip is cut, never written past the field.
    std::memset(IconData.szTip, 0, sizeof IconData.szTip);
    const auto length =
        std::min<std::size_t>(static_cast<std::size_t>(FToolTip.size()), sizeof IconData.szTip - 1);
    std::memcpy(IconData.szTip, FToolTip.constData(), length);
}

void TTRAY::UpdateIcon() {
    if (!FVisible)
        return;
    NOTIFYICONDATA IconData;
    FillIconData(IconData);
    Shell_NotifyIconA(NIM_MODIFY, &IconData);
}

// The events get the cursor where it is when the notification is handled,
// each coordinate cut to its low 16 bits (-1 becomes 65535).
void TTRAY::Report(const TTRAYEvent &event) {
    if (!event)
        return;
    TPoint p;
    GetCursorPos(&p);
    event(this, static_cast<std::uint16_t>(p.x), static_cast<std::uint16_t>(p.y));
}

void TTRAY::WndProc(TMessage &Message) {
    if (Message.Msg != WM_TRAYICON)
        return;
    switch (static_cast<UINT>(Message.LParam)) {
    case WM_MOUSEMOVE:
        Report(FOnMouseMove);
        break;
    case WM_LBUTTONDOWN:
        Report(FOnLeftClick);
        break;
    case WM_LBUTTONDBLCLK:
        Report(FOnLeftDblClick);
        break;
    case WM_RBUTTONDOWN:
        if (FPopupMenu) {
            TPoint p;
            GetCursorPos(&p);
            FPopupMenu->Popup(p.x, p.y);
        }
        break;
    default:
        break;
    }
}
