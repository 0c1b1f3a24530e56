# What a StatusNotifierItem host does with the program's item, sent over the
# session bus as the host sends it: source it after the panel has started.

# The item's bus name and path, "name/path", as the watcher lists it (Xfce's
# watcher writes "name/path", GNOME's AppIndicator extension "name@/path").
sni_item() {
    timeout 10 gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems 2>/dev/null | grep -o "[:a-zA-Z0-9._-]*@\?/[A-Za-z/]*" |
        sed 's|@/|/|' | head -1 | grep .
}
sni_call() { # method args...
    local item
    item=$(sni_item) || return 1
    timeout 10 gdbus call --session -d "${item%%/*}" -o "/${item#*/}" -m "$1" -- "${@:2}"
}
# A left click on the item: the host calls its Activate with the pointer.
sni_activate() { sni_call org.kde.StatusNotifierItem.Activate 0 0 >/dev/null; }
sni_menu_path() {
    sni_call org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
        sed -n "s/.*objectpath '\([^']*\)'.*/\1/p"
}
sni_menu_call() { # method args...
    local item
    item=$(sni_item) || return 1
    timeout 10 gdbus call --session -d "${item%%/*}" -o "$(sni_menu_path)" -m "$1" -- "${@:2}"
}
sni_layout() { sni_menu_call com.canonical.dbusmenu.GetLayout 0 -1 '[]'; }
# Whether the menu that the host would draw has an item with this label.
sni_menu_has() { sni_layout | grep -q "'label': <'$1'>"; }
# Chooses the item with this label, as the host does when it is clicked.
sni_menu_click() {
    local id
    id=$(sni_layout | grep -o "(\([0-9]*\), {[^}]*'label': <'$1'>" | sed 's/(\([0-9]*\),.*/\1/' | head -1)
    [ -n "$id" ] || return 1
    sni_menu_call com.canonical.dbusmenu.Event "$id" clicked '<0>' 0 >/dev/null
}
