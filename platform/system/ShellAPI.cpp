#include "ShellAPI.h"

#include "Graphics.h"

#include <QSystemTrayIcon>

#include <cstring>
#include <map>
#include <utility>

namespace {

// The notification area as Qt offers it: a StatusNotifierItem where a host
// watches for one on the session bus, otherwise an XEmbed tray icon.
class TQtNotifyShell : public TNotifyShell {
public:
    BOOL NotifyIcon(DWORD message, const NOTIFYICONDATA &data) override {
        const Key key{data.hWnd, data.uID};
        const auto found = FIcons.find(key);
        switch (message) {
        case NIM_ADD: {
            if (found != FIcons.end() || !QSystemTrayIcon::isSystemTrayAvailable())
                return 0;
            auto *icon = new QSystemTrayIcon;
            Entry &entry = FIcons[key];
            entry.Icon = icon;
            Apply(entry, data);
            QObject::connect(
                icon, &QSystemTrayIcon::activated, icon,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Report(key, reason); });
            icon->show();
            return 1;
        }
        case NIM_MODIFY:
            if (found == FIcons.end())
                return 0;
            Apply(found->second, data);
            return 1;
        case NIM_DELETE:
            if (found == FIcons.end())
                return 0;
            // Safe even while the icon reports a click: reports are posted,
            // so no handler runs inside Qt's signal.
            delete found->second.Icon;
            FIcons.erase(found);
            return 1;
        default:
            return 0;
        }
    }

private:
    using Key = std::pair<HWND, UINT>;
    struct Entry {
        QSystemTrayIcon *Icon = nullptr;
        UINT CallbackMessage = 0;
        bool Notify = false;
    };

    static void Apply(Entry &entry, const NOTIFYICONDATA &data) {
        if (data.uFlags & NIF_MESSAGE) {
            entry.CallbackMessage = data.uCallbackMessage;
            entry.Notify = true;
        }
        if (data.uFlags & NIF_ICON)
            entry.Icon->setIcon(TIcon::PictureOf(data.hIcon));
        if (data.uFlags & NIF_TIP)
            entry.Icon->setToolTip(QString::fromLocal8Bit(
                data.szTip, static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip))));
    }

    // Qt reports a left press, a left double click and a right press; the
    // rest (releases, moves) it does not report, so they are never sent.
    void Report(const Key &key, QSystemTrayIcon::ActivationReason reason) {
        const auto found = FIcons.find(key);
        if (found == FIcons.end() || !found->second.Notify)
            return;
        UINT mouse = 0;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            mouse = WM_LBUTTONDOWN;
            break;
        case QSystemTrayIcon::DoubleClick:
            mouse = WM_LBUTTONDBLCLK;
            break;
        case QSystemTrayIcon::Context:
            mouse = WM_RBUTTONDOWN;
            break;
        default:
            return;
        }
        PostMessage(key.first, found->second.CallbackMessage, static_cast<WPARAM>(key.second),
                    static_cast<LPARAM>(mouse));
    }

    std::map<Key, Entry> FIcons;
};

TQtNotifyShell &QtShell() {
    static TQtNotifyShell shell;
    return shell;
}

TNotifyShell *Installed = nullptr;

} // namespace

TNotifyShell *SetNotifyShell(TNotifyShell *shell) {
    TNotifyShell *previous = Installed;
    Installed = shell;
    return previous;
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA *data) {
    if (!data || data->cbSize != sizeof(NOTIFYICONDATA))
        return 0;
    return (Installed ? *Installed : static_cast<TNotifyShell &>(QtShell()))
        .NotifyIcon(message, *data);
}
