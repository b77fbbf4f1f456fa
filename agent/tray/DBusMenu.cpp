/*
 * Serves a QMenu's actions over dbusmenu by position: entry id n is action n-1, and the root has
 * id 0. Each call reads the actions again through the menu_ callback. Properties builds every
 * value an entry has and then keeps only those asked for, and Layout nests the entries one level
 * under the root. Unknown ids are answered through QDBusContext: single calls send an InvalidArgs
 * error, while group calls skip those ids or list them. A click on an enabled entry that is not a
 * separator is passed to clicked_.
 */
#include "DBusMenu.h"

#include <QDBusMessage>

namespace sv {

namespace {
constexpr uint kLayoutRevision = 1;  // the entries never change while exported
}

// Worked examples: "&Open" becomes "_Open", "A&&B" becomes "A&B", "a_b" becomes "a__b", and a
// trailing '&' is kept as it is.
QString DBusMenuLabel(const QString& qtText) {
  QString label;
  for (qsizetype i = 0; i < qtText.size(); ++i) {
    const QChar c = qtText[i];
    if (c == '_') {
      label += QStringLiteral("__");
    } else if (c == '&' && i + 1 < qtText.size()) {
      label += qtText[i + 1] == '&' ? QChar('&') : QChar('_');
      // Skips the second '&' of a pair so that it is not read as a mnemonic marker.
      if (qtText[i + 1] == '&') ++i;
    } else {
      label += c;
    }
  }
  return label;
}

DBusMenu::DBusMenu(std::function<QMenu&()> menu, QObject* parent)
    : QObject(parent), menu_(std::move(menu)) {}

// With three actions the valid ids are 0 to 3, and negative ids are rejected.
bool DBusMenu::Known(int id) const { return id >= kRootId && id <= Actions().size(); }

QVariantMap DBusMenu::Properties(int id, const QStringList& names) const {
  QVariantMap all;
  if (id == kRootId) {
    all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  } else {
    const QAction* action = Actions().at(id - 1);
    if (action->isSeparator()) {
      all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
      all.insert(QStringLiteral("label"), DBusMenuLabel(action->text()));
    }
    // Only values that differ from the protocol's defaults are sent.
    if (!action->isEnabled()) all.insert(QStringLiteral("enabled"), false);
    if (!action->isVisible()) all.insert(QStringLiteral("visible"), false);
  }
  // An empty list of names means that every property is wanted.
  if (names.isEmpty()) return all;
  QVariantMap chosen;
  for (const QString& name : names) {
    // Names the entry lacks are dropped without an error, so asking a separator for "label" gives
    // an empty map.
    if (all.contains(name)) chosen.insert(name, all.value(name));
  }
  return chosen;
}

MenuLayout DBusMenu::Layout(int id, int depth, const QStringList& names) const {
  MenuLayout layout{id, Properties(id, names), {}};
  // Only the root has children. Depth 0 returns the root alone, and any other depth, including a
  // negative one, adds every entry.
  if (id == kRootId && depth != 0) {
    for (int child = 1; child <= Actions().size(); ++child) {
      layout.children.push_back(QDBusVariant(QVariant::fromValue(Layout(child, depth - 1, names))));
    }
  }
  return layout;
}

void DBusMenu::UnknownItem(int id) {
  sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry with id %1").arg(id));
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         MenuLayout& layout) {
  if (!Known(parentId)) {
    UnknownItem(parentId);
    // Once sendErrorReply has been called, Qt discards this return value and the caller receives
    // the error.
    return 0;
  }
  layout = Layout(parentId, recursionDepth, propertyNames);
  return kLayoutRevision;
}

MenuItemPropertiesList DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                    const QStringList& propertyNames) {
  MenuItemPropertiesList items;
  for (int id : ids) {
    // Unknown ids are left out with no error reply.
    if (Known(id)) items.push_back({id, Properties(id, propertyNames)});
  }
  return items;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
  // An unknown id gives an empty map, so it reaches the same error as a missing property.
  const QVariantMap properties = Known(id) ? Properties(id, {name}) : QVariantMap{};
  if (!properties.contains(name)) {
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("menu entry %1 has no property %2").arg(id).arg(name));
    return {};
  }
  return QDBusVariant(properties.value(name));
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
  if (!Known(id)) {
    UnknownItem(id);
    return;
  }
  // Events on the root, and events other than "clicked" such as "opened" or "hovered", are
  // ignored.
  if (id == kRootId || eventId != QStringLiteral("clicked")) return;
  QAction* action = Actions().at(id - 1);
  if (!action->isSeparator() && action->isEnabled() && clicked_) clicked_(action);
}

QList<int> DBusMenu::EventGroup(const MenuEventList& events) {
  QList<int> idErrors;
  for (const MenuEvent& event : events) {
    if (!Known(event.id)) {
      idErrors.push_back(event.id);
      continue;
    }
    // Only known ids reach Event, so it never sends an error reply from inside this loop.
    Event(event.id, event.eventId, event.data, event.timestamp);
  }
  // An error is sent only when every id was unknown, and an empty list gets no error.
  if (!events.isEmpty() && idErrors.size() == events.size()) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry with these ids"));
  }
  return idErrors;
}

bool DBusMenu::AboutToShow(int id) {
  if (!Known(id)) UnknownItem(id);
  return false;  // the layout the panel has is the current one
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
  for (int id : ids) {
    if (!Known(id)) idErrors.push_back(id);
  }
  // No entry ever needs a refresh. Unknown ids are returned through idErrors with no error reply.
  return {};
}

}  // namespace sv
