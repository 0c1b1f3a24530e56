// Where the top bar's AppIndicator icons and their open menus are on the
// screen, for the end-to-end tests: they point at them with the real
// pointer, as a person does, and need to know where to point. A report
// only; it changes nothing in the shell.
/* exported init */
const { Clutter, Gio, GLib } = imports.gi;
const Main = imports.ui.main;
/* global global */

const Interface = `<node>
  <interface name="org.plenwick.Probe">
    <method name="IndicatorBox">
      <arg type="ai" direction="out" name="box"/>
    </method>
    <method name="Pointer">
      <arg type="ai" direction="out" name="point"/>
    </method>
    <method name="MenuItemBox">
      <arg type="s" direction="in" name="label"/>
      <arg type="ai" direction="out" name="box"/>
    </method>
    <method name="Buttons">
      <arg type="as" direction="out" name="events"/>
    </method>
    <method name="WindowOffers">
      <arg type="s" direction="in" name="title"/>
      <arg type="as" direction="out" name="actions"/>
    </method>
  </interface>
</node>`;

// The first AppIndicator status icon in the top bar.
function indicator() {
    return Object.values(Main.panel.statusArea).find(
        item => item.constructor.name.startsWith('AppIndicators') && item.visible) || null;
}

// Left, top, width and height on the screen; empty when not on screen.
function box(actor) {
    if (!actor || !actor.mapped)
        return [];
    const [x, y] = actor.get_transformed_position();
    const [w, h] = actor.get_transformed_size();
    return [Math.round(x), Math.round(y), Math.round(w), Math.round(h)];
}

// The last button events, oldest first.
const buttons = [];

class Probe {
    // The button events since the last call, "press|release stamped MS
    // taken MS menu open|closed" (the shell's clock in milliseconds).
    Buttons() {
        return buttons.splice(0);
    }

    IndicatorBox() {
        return box(indicator());
    }

    Pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }

    // An item of the open menu of the AppIndicator icon, by its label.
    MenuItemBox(label) {
        const icon = indicator();
        if (!icon || !icon.menu.isOpen)
            return [];
        const item = icon.menu._getMenuItems().find(i => i.label && i.label.text === label);
        return box(item ? item.actor || item : null);
    }

    // What the shell's title bar and window menu offer for the window with
    // this title: the same answers that show or grey their buttons and items.
    WindowOffers(title) {
        const window = global.get_window_actors().map(a => a.get_meta_window())
            .find(w => w.get_title() === title);
        if (!window)
            return [];
        const offers = ['shown'];
        if (window.can_minimize())
            offers.push('minimize');
        if (window.can_maximize())
            offers.push('maximize');
        return offers;
    }
}

class Extension {
    enable() {
        // What a failed click on the icon is told apart by: the shell's
        // stamp of each button event (what its double click counts), the
        // moment the shell took it, and whether the icon's menu was open.
        this._filter = Clutter.Event.add_filter(null, event => {
            const type = event.type();
            if (type === Clutter.EventType.BUTTON_PRESS || type === Clutter.EventType.BUTTON_RELEASE) {
                const icon = indicator();
                buttons.push(`${type === Clutter.EventType.BUTTON_PRESS ? 'press' : 'release'} ` +
                    `stamped ${event.get_time()} taken ${Math.round(GLib.get_monotonic_time() / 1000)} ` +
                    `menu ${icon && icon.menu.isOpen ? 'open' : 'closed'}`);
                buttons.splice(0, buttons.length - 20);
            }
            return Clutter.EVENT_PROPAGATE;
        });
        this._object = Gio.DBusExportedObject.wrapJSObject(Interface, new Probe());
        this._object.export(Gio.DBus.session, '/org/plenwick/Probe');
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.plenwick.Probe',
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Clutter.Event.remove_filter(this._filter);
        Gio.bus_unown_name(this._name);
        this._object.unexport();
    }
}

function init() {
    return new Extension();
}
