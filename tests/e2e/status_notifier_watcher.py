'''A StatusNotifierWatcher with a host registered, as a panel that shows StatusNotifierItems
(KDE Plasma, GNOME's AppIndicator extension, most Wayland panels) runs it on the session bus.

A python3-dbusmock template: started as
  /usr/bin/python3 -m dbusmock --template tests/e2e/status_notifier_watcher.py
it lists the registered items in RegisteredStatusNotifierItems. With the parameters
'{"host": false}' it is a watcher whose panel has not registered its host yet.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })
    # An item names itself by its bus name (Qt does) or by an object path on its connection.
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', '''
iface = 'org.kde.StatusNotifierWatcher'
items = list(self.Get(iface, 'RegisteredStatusNotifierItems'))
if args[0] not in items:
    items.append(args[0])
self.UpdateProperties(iface, {'RegisteredStatusNotifierItems': dbus.Array(items, signature='s')})
self.EmitSignal(iface, 'StatusNotifierItemRegistered', 's', [args[0]])
'''),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
