// The Shell side of the agent's GNOME backend: one D-Bus object on the session bus that lists the
// windows, activates one, and sends key and pointer events through Clutter's virtual input
// devices. It answers only callers that run as the session's own user. Written as a plain script
// (no import or export) so that both entry files can load it: they hand in the Shell's `Main`.
'use strict';

const {Clutter, Gio, GLib, Meta} = imports.gi;

var BUS_NAME = 'org.sonavista.Shell';
var OBJECT_PATH = '/org/sonavista/Shell';

const INTERFACE = `
<node>
  <interface name="org.sonavista.Shell1">
    <!-- id, class, title, minimised, focused, transient for another window; top of the stack
         first -->
    <method name="ListWindows">
      <arg type="a(tssbbb)" direction="out" name="windows"/>
    </method>
    <!-- false when the window no longer exists -->
    <method name="Activate">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="SetMinimised">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="in" name="minimised"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <!-- key events as X keysyms, sent in order: keysyms[i] pressed or released -->
    <method name="SendKeys">
      <arg type="au" direction="in" name="keysyms"/>
      <arg type="ab" direction="in" name="pressed"/>
    </method>
    <method name="MovePointer">
      <arg type="d" direction="in" name="x"/>
      <arg type="d" direction="in" name="y"/>
    </method>
    <method name="PointerButton">
      <arg type="u" direction="in" name="button"/>
      <arg type="b" direction="in" name="pressed"/>
    </method>
    <method name="PointerPosition">
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
    </method>
  </interface>
</node>`;

// Unique bus names are never given twice on one bus, so a caller found to be the session's user
// stays so; the set is emptied now and then so that it cannot grow without end.
const MAX_KNOWN_CALLERS = 64;

// Longer than the overview's hiding animation.
const OVERVIEW_WAIT_MS = 1000;
const POINTER_WAIT_MS = 100;
const POINTER_POLL_MS = 1;

function now() {
  return GLib.get_monotonic_time();
}

var Bridge = class Bridge {
  constructor(main) {
    this._main = main;
    this._uid = new Gio.Credentials().get_unix_user();
    this._callers = new Set();
    // sender → {keysyms it holds down, the watch on its name}
    this._holders = new Map();
  }

  enable() {
    const seat = Clutter.get_default_backend().get_default_seat();
    this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this._methods());
    this._object.export(Gio.DBus.session, OBJECT_PATH);
    this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
        Gio.BusNameOwnerFlags.NONE, null, null);
  }

  disable() {
    for (const sender of [...this._holders.keys()])
      this._releaseKeysOf(sender);
    Gio.bus_unown_name(this._name);
    this._object.unexport();
    this._object = null;
    this._keyboard = null;
    this._pointer = null;
    this._callers.clear();
  }

  // Each method checks its caller first; GJS hands `...Async` methods the invocation.
  _methods() {
    const guarded = handler => (parameters, invocation) => {
      this._checkCaller(invocation, () => {
        new Promise(resolve => resolve(handler(...parameters, invocation.get_sender()))).then(
            value => invocation.return_value(value),
            error => invocation.return_dbus_error('org.sonavista.Shell1.Error.Failed',
                String(error)));
      });
    };
    return {
      ListWindowsAsync: guarded(() => new GLib.Variant('(a(tssbbb))', [this._windows()])),
      ActivateAsync: guarded(async id => new GLib.Variant('(b)', [await this._activate(id)])),
      SetMinimisedAsync: guarded((id, minimised) =>
        new GLib.Variant('(b)', [this._setMinimised(id, minimised)])),
      SendKeysAsync: guarded((keysyms, pressed, sender) => {
        if (keysyms.length !== pressed.length)
          throw new Error('as many key states as keys are needed');
        keysyms.forEach((keysym, i) => this._sendKey(sender, keysym, pressed[i]));
        return null;
      }),
      MovePointerAsync: guarded(async (x, y) => {
        this._pointer.notify_absolute_motion(now(), x, y);
        await this._pointerArrived(Math.round(x), Math.round(y));
        return null;
      }),
      PointerButtonAsync: guarded((button, pressed) => {
        this._pointer.notify_button(now(), button,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
        return null;
      }),
      PointerPositionAsync: guarded(() => {
        const [x, y] = global.get_pointer();
        return new GLib.Variant('(ii)', [x, y]);
      }),
    };
  }

  // Keys a caller holds down are let go when it leaves the bus (it ended, or crashed), so that no
  // modifier stays held for the user.
  _sendKey(sender, keysym, pressed) {
    this._keyboard.notify_keyval(now(), keysym,
        pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
    let holder = this._holders.get(sender);
    if (pressed && !holder) {
      const watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
          Gio.BusNameWatcherFlags.NONE, null, () => this._releaseKeysOf(sender));
      holder = {keysyms: new Set(), watch};
      this._holders.set(sender, holder);
    }
    if (!holder)
      return;
    if (pressed)
      holder.keysyms.add(keysym);
    else
      holder.keysyms.delete(keysym);
  }

  _releaseKeysOf(sender) {
    const holder = this._holders.get(sender);
    if (!holder)
      return;
    this._holders.delete(sender);
    Gio.bus_unwatch_name(holder.watch);
    for (const keysym of holder.keysyms)
      this._keyboard.notify_keyval(now(), keysym, Clutter.KeyState.RELEASED);
  }

  // The motion reaches the Shell's idea of the pointer a little later (mutter handles input on
  // a thread of its own): the answer waits for it, so that a caller that asks where the pointer
  // is next learns where it went. A position off the screen is never reached: then it waits no
  // longer than POINTER_WAIT_MS.
  _pointerArrived(x, y) {
    return new Promise(resolve => {
      let waited = 0;
      const check = () => {
        const [atX, atY] = global.get_pointer();
        if ((atX === x && atY === y) || waited >= POINTER_WAIT_MS) {
          resolve();
          return GLib.SOURCE_REMOVE;
        }
        waited += POINTER_POLL_MS;
        return GLib.SOURCE_CONTINUE;
      };
      if (check() === GLib.SOURCE_CONTINUE)
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_POLL_MS, check);
    });
  }

  _checkCaller(invocation, proceed) {
    const sender = invocation.get_sender();
    if (this._callers.has(sender)) {
      proceed();
      return;
    }
    invocation.get_connection().call('org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus', 'GetConnectionUnixUser', new GLib.Variant('(s)', [sender]),
        new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
          let uid = -1;
          try {
            [uid] = connection.call_finish(result).deep_unpack();
          } catch (error) {
            logError(error, 'cannot tell who called');
          }
          if (uid !== this._uid) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'only the session\'s own user may use this interface');
            return;
          }
          if (this._callers.size >= MAX_KNOWN_CALLERS)
            this._callers.clear();
          this._callers.add(sender);
          proceed();
        });
  }

  _find(id) {
    return global.display.list_all_windows().find(window => window.get_id() === id) ?? null;
  }

  _windows() {
    const listed = global.display.get_tab_list(Meta.TabList.NORMAL_ALL, null);
    return global.display.sort_windows_by_stacking(listed).reverse().map(window => [
      window.get_id(),
      window.get_wm_class() ?? '',
      window.get_title() ?? '',
      window.minimized,
      window.has_focus(),
      window.get_transient_for() !== null,
    ]);
  }

  // The overview takes the keys while it is shown, and a window focused meanwhile does not get
  // them when it goes: it is left first, and the window activated once it has gone.
  async _activate(id) {
    let window = this._find(id);
    if (!window)
      return false;
    const overview = this._main.overview;
    if (overview.visible) {
      const hidden = this._overviewHidden(overview);
      overview.hide();
      await hidden;
      window = this._find(id);
      if (!window)
        return false;
    }
    if (window.minimized)
      window.unminimize();
    this._main.activateWindow(window, global.get_current_time());
    return true;
  }

  _overviewHidden(overview) {
    return new Promise(resolve => {
      const done = () => {
        overview.disconnect(signal);
        GLib.source_remove(timeout);
        resolve();
      };
      const signal = overview.connect('hidden', done);
      // The overview may stay, shown again by the user meanwhile: the caller waits no longer.
      const timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, OVERVIEW_WAIT_MS, () => {
        done();
        return GLib.SOURCE_REMOVE;
      });
    });
  }

  _setMinimised(id, minimised) {
    const window = this._find(id);
    if (!window)
      return false;
    if (minimised)
      window.minimize();
    else
      window.unminimize();
    return true;
  }
};
