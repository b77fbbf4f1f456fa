/*
 * Registers the StatusNotifierItem and exported-menu structures with Qt's D-Bus type system, and
 * streams each one field by field in the order of its wire signature so a QDBusArgument can carry
 * it. PixmapsOf turns a QIcon into the list of ARGB pictures an item sends, one for each fixed
 * size the icon can render. RegisterStatusNotifierTypes must run before any of these values is
 * sent or read, because QtDBus finds the streaming operators below only through that registration.
 */
#include "StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

namespace sv {

// Each qDBusRegisterMetaType call ties a type to its operator<< and operator>> and derives its
// D-Bus signature from them. The lists are registered on their own because each QList<T> is a
// separate meta type.
void RegisterStatusNotifierTypes() {
  qDBusRegisterMetaType<IconPixmap>();
  qDBusRegisterMetaType<IconPixmapList>();
  qDBusRegisterMetaType<ToolTip>();
  qDBusRegisterMetaType<MenuLayout>();
  qDBusRegisterMetaType<MenuItemProperties>();
  qDBusRegisterMetaType<MenuItemPropertiesList>();
  qDBusRegisterMetaType<MenuItemRemovedProperties>();
  qDBusRegisterMetaType<MenuItemRemovedPropertiesList>();
  qDBusRegisterMetaType<MenuEvent>();
  qDBusRegisterMetaType<MenuEventList>();
  // Signatures name the lists by their aliases, which Qt knows only when told.
  qRegisterMetaType<IconPixmapList>("sv::IconPixmapList");
  qRegisterMetaType<MenuItemPropertiesList>("sv::MenuItemPropertiesList");
  qRegisterMetaType<MenuItemRemovedPropertiesList>("sv::MenuItemRemovedPropertiesList");
  qRegisterMetaType<MenuEventList>("sv::MenuEventList");
}

IconPixmapList PixmapsOf(const QIcon& icon) {
  IconPixmapList pixmaps;
  // The sizes run from 16 to 64 pixels, smallest first, so the list ends with the largest. A
  // device pixel ratio of 1.0 asks for pixels at the nominal size rather than scaled for a dense
  // screen.
  for (int size : {16, 22, 32, 48, 64}) {
    const QImage image =
        icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // An icon with nothing to draw at this size gives a null image, which is skipped. An empty
    // icon therefore yields an empty list.
    if (image.isNull()) continue;
    // Width and height come from the image, not from `size`, because QIcon can hand back a smaller
    // pixmap than the one asked for.
    IconPixmap pixmap{image.width(), image.height(), {}};
    // Each pixel takes four bytes, so a 22 by 22 picture takes 22*22*4 = 1936. The width is
    // widened to qsizetype before the product is taken.
    pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // A QRgb holds 0xAARRGGBB as a native integer. Storing it big-endian lays the bytes out as
      // A, R, G, B on any host, which is the order the (iiay) structure wants.
      for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian<quint32>(row[x]);
    }
    pixmaps.push_back(pixmap);
  }
  return pixmaps;
}

QDBusArgument& operator<<(QDBusArgument& out, const IconPixmap& pixmap) {
  out.beginStructure();
  out << pixmap.width << pixmap.height << pixmap.argb;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, IconPixmap& pixmap) {
  in.beginStructure();
  in >> pixmap.width >> pixmap.height >> pixmap.argb;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip) {
  out.beginStructure();
  out << tip.iconName << tip.pictures << tip.title << tip.text;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
  in.beginStructure();
  in >> tip.iconName >> tip.pictures >> tip.title >> tip.text;
  in.endStructure();
  return in;
}

// Each child is written as a variant that wraps a nested MenuLayout, which gives the av part of
// (ia{sv}av). beginArray is given the element type, so an empty child list still carries its
// signature.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout) {
  out.beginStructure();
  out << layout.id << layout.properties;
  out.beginArray(qMetaTypeId<QDBusVariant>());
  for (const QDBusVariant& child : layout.children) out << child;
  out.endArray();
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout& layout) {
  in.beginStructure();
  in >> layout.id >> layout.properties;
  // The children are cleared first, so reading into a reused layout does not append to the old
  // ones. Each child stays a QDBusVariant for the caller to unpack.
  layout.children.clear();
  in.beginArray();
  while (!in.atEnd()) {
    QDBusVariant child;
    in >> child;
    layout.children.push_back(child);
  }
  in.endArray();
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuItemProperties& item) {
  out.beginStructure();
  out << item.id << item.properties;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemProperties& item) {
  in.beginStructure();
  in >> item.id >> item.properties;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuItemRemovedProperties& item) {
  out.beginStructure();
  out << item.id << item.names;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemRemovedProperties& item) {
  in.beginStructure();
  in >> item.id >> item.names;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event) {
  out.beginStructure();
  // The order must follow (isvu): the entry id, the event name, the data variant, then the
  // timestamp.
  out << event.id << event.eventId << event.data << event.timestamp;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event) {
  in.beginStructure();
  in >> event.id >> event.eventId >> event.data >> event.timestamp;
  in.endStructure();
  return in;
}

}  // namespace sv
