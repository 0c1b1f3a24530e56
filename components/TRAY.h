#pragma once

#include "AnsiString.h"
#include "Classes.h"
#include "Graphics.h"
#include "Menus.h"
#include "ShellAPI.h"
#include "Windows.h"

#include <cstdint>
#include <functional>

class TTRAY;

// Sender, and the cursor's screen position cut to its low 16 bits.
using TTRAYEvent = std::function<void(TTRAY *Sender, std::uint16_t X, std::uint16_t Y)>;

// The private message that the shell sends for mouse actions on the icon.
constexpr UINT WM_TRAYICON = 0x2AAD;

// Instances constructed so far in the process; never decreased, so icon
// identifiers are never reused.
extern std::int32_t TrayIconCount;

// One icon in the notification area, kept in step with its properties. Left
// presses, left double clicks and moves over the icon are reported as
// events; a right press opens Popupmenu at the cursor.
class TTRAY : public TComponent {
    Q_OBJECT
public:
    explicit TTRAY(QObject *AOwner);
    ~TTRAY() override;

    // Published, in the order a stored form lists them.
    TPopupMenu *Popupmenu() const { return FPopupMenu; }
    void SetPopupmenu(TPopupMenu *value);
    TIcon *Icon() const { return FIcon; }
    void SetIcon(const TIcon *value);
    const AnsiString &ToolTip() const { return FToolTip; }
    void SetToolTip(const AnsiString &value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    const TTRAYEvent &OnLeftClick() const { return FOnLeftClick; }
    void SetOnLeftClick(TTRAYEvent value) { FOnLeftClick = std::move(value); }
    const TTRAYEvent &OnLeftDblClick() const { return FOnLeftDblClick; }
    void SetOnLeftDblClick(TTRAYEvent value) { FOnLeftDblClick = std::move(value); }
    const TTRAYEvent &OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TTRAYEvent value) { FOnMouseMove = std::move(value); }

    // The hidden window that receives WM_TRAYICON, and the icon's identifier.
    HWND WindowHandle() const { return FWindowHandle; }
    std::int32_t IconID() const { return FIconID; }

private:
    void FillIconData(NOTIFYICONDATA &IconData) const;
    void UpdateIcon();
    void WndProc(TMessage &Message);
    void Report(const TTRAYEvent &event);

    TTRAYEvent FOnLeftClick;
    TTRAYEvent FOnLeftDblClick;
    TTRAYEvent FOnMouseMove;
    TIcon *FIcon = nullptr;
    HWND FWindowHandle = 0;
    bool FVisible = false;
    std::int32_t FIconID = 0;
    AnsiString FToolTip;
    TPopupMenu *FPopupMenu = nullptr;
};
