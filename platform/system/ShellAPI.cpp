#include "ShellAPI.h"

#include "Graphics.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Qt shows a StatusNotifierItem when, at its first tray icon, a host has
// registered with the watcher on the session bus, and an XEmbed icon
// otherwise; it keeps that choice for the rest of the run. The same
// question is asked here, at the same moment, and kept as long.
TTrayHost AskTrayHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return TTrayHost::XEmbed;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher))
        return TTrayHost::XEmbed;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool()
               ? TTrayHost::StatusNotifier
               : TTrayHost::XEmbed;
}

// The notification area as Qt offers it: a StatusNotifierItem where a host
// watches for one on the session bus, otherwise an XEmbed tray icon.
class TQtNotifyShell : public TNotifyShell {
public:
    BOOL NotifyIcon(DWORD message, const NOTIFYICONDATA &data) override {
        const Key key{data.hWnd, data.uID};
        const auto found = FIcons.find(key);
        switch (message) {
        case NIM_ADD: {
            if (!FHost)
                FHost = AskTrayHost();
            if (found != FIcons.end() || !QSystemTrayIcon::isSystemTrayAvailable())
                return 0;
            auto *icon = new QSystemTrayIcon;
            Entry &entry = FIcons[key];
            entry.Icon = icon;
            Apply(entry, data);
            QObject::connect(
                icon, &QSystemTrayIcon::activated, icon,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Report(key, reason); });
            if (*FHost == TTrayHost::StatusNotifier && FMenus[key]) {
                entry.Menu =
                    HostMenu(*FMenus[key], [this, key] { Report(key, QSystemTrayIcon::Trigger); });
                icon->setContextMenu(entry.Menu.get());
            }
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

    void SetIconMenu(HWND hWnd, UINT uID, QMenu *menu) override { FMenus[{hWnd, uID}] = menu; }

private:
    using Key = std::pair<HWND, UINT>;
    struct Entry {
        QSystemTrayIcon *Icon = nullptr;
        std::unique_ptr<QMenu> Menu;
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

    void Report(const Key &key, QSystemTrayIcon::ActivationReason reason) {
        const auto found = FIcons.find(key);
        if (found == FIcons.end() || !found->second.Notify)
            return;
        for (const UINT mouse : TrayMouseMessages(reason, FHost.value_or(TTrayHost::XEmbed)))
            PostMessage(key.first, found->second.CallbackMessage, static_cast<WPARAM>(key.second),
                        static_cast<LPARAM>(mouse));
    }

    std::map<Key, Entry> FIcons;
    std::map<Key, QPointer<QMenu>> FMenus;
    std::optional<TTrayHost> FHost;
};

TQtNotifyShell &QtShell() {
    static TQtNotifyShell shell;
    return shell;
}

TNotifyShell *Installed = nullptr;

} // namespace

// Qt reports a left press, a left double click and a right press on an
// XEmbed icon, and Activate and ContextMenu from a host; the rest (releases,
// moves, the middle button) it does not report, so they are never sent.
std::vector<UINT> TrayMouseMessages(int activationReason, TTrayHost host) {
    switch (activationReason) {
    case QSystemTrayIcon::Trigger:
        if (host == TTrayHost::StatusNotifier)
            return {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
        return {WM_LBUTTONDOWN};
    case QSystemTrayIcon::DoubleClick:
        return {WM_LBUTTONDBLCLK};
    case QSystemTrayIcon::Context:
        return {WM_RBUTTONDOWN};
    default:
        return {};
    }
}

// GNOME's AppIndicator host opens this menu on a single left click and
// keeps Activate for the double click, so the menu's first item does what
// Activate does: a person who clicks once is led back to the window.
std::unique_ptr<QMenu> HostMenu(const QMenu &own, const std::function<void()> &activate) {
    auto menu = std::make_unique<QMenu>();
    QObject::connect(menu->addAction(QCoreApplication::translate("ShellAPI", "Restore")),
                     &QAction::triggered, menu.get(), [activate] { activate(); });
    menu->addSeparator();
    menu->addActions(own.actions());
    return menu;
}

TNotifyShell *SetNotifyShell(TNotifyShell *shell) {
    TNotifyShell *previous = Installed;
    Installed = shell;
    return previous;
}

void SetNotifyIconMenu(HWND hWnd, UINT uID, QMenu *menu) {
    (Installed ? *Installed : static_cast<TNotifyShell &>(QtShell())).SetIconMenu(hWnd, uID, menu);
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA *data) {
    if (!data || data->cbSize != sizeof(NOTIFYICONDATA))
        return 0;
    return (Installed ? *Installed : static_cast<TNotifyShell &>(QtShell()))
        .NotifyIcon(message, *data);
}
