#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace sv {

// The D-Bus structures of a StatusNotifierItem and of its exported menu, with their wire
// signatures. Call RegisterStatusNotifierTypes() before any of them crosses the bus.

// (iiay): one picture, each pixel A, R, G, B in that byte order.
struct IconPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using IconPixmapList = QList<IconPixmap>;

// (sa(iiay)ss): an icon name, pictures, a title and a longer text.
struct ToolTip {
  QString iconName;
  IconPixmapList pictures;
  QString title;
  QString text;
};

// (ia{sv}av): a menu entry with its properties and its children, each again a layout.
struct MenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<QDBusVariant> children;
};

// (ia{sv}): the properties of one menu entry.
struct MenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// (ias): the properties taken from one menu entry.
struct MenuItemRemovedProperties {
  int id = 0;
  QStringList names;
};
using MenuItemRemovedPropertiesList = QList<MenuItemRemovedProperties>;

// (isvu): one event of a group.
struct MenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

void RegisterStatusNotifierTypes();

// The icon at the sizes panels draw, largest last.
IconPixmapList PixmapsOf(const QIcon& icon);

QDBusArgument& operator<<(QDBusArgument& out, const IconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, IconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemRemovedProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemRemovedProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event);

}  // namespace sv

Q_DECLARE_METATYPE(sv::IconPixmap)
Q_DECLARE_METATYPE(sv::ToolTip)
Q_DECLARE_METATYPE(sv::MenuLayout)
Q_DECLARE_METATYPE(sv::MenuItemProperties)
Q_DECLARE_METATYPE(sv::MenuItemRemovedProperties)
Q_DECLARE_METATYPE(sv::MenuEvent)
