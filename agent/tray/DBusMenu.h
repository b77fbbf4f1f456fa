#pragma once

#include <QDBusContext>
#include <QMenu>
#include <QObject>
#include <functional>

#include "StatusNotifierTypes.h"

namespace sv {

// A QMenu as a panel reads it over com.canonical.dbusmenu: the root (id 0) with one entry per
// action (ids from 1, in menu order), separators included. The panel draws the menu itself and
// reports the entry clicked. The menu's actions are fixed while it is exported. The menu is asked
// for when a panel first reads it, so that an agent whose menu nobody opens never makes it.
class DBusMenu final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ version)
  Q_PROPERTY(QString TextDirection READ textDirection)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

 public:
  explicit DBusMenu(std::function<QMenu&()> menu, QObject* parent = nullptr);

  // Called with the entry the user clicked in the panel's menu.
  void OnClicked(std::function<void(QAction*)> clicked) { clicked_ = std::move(clicked); }

  uint version() const { return 3; }
  QString textDirection() const { return QStringLiteral("ltr"); }
  QString status() const { return QStringLiteral("normal"); }
  QStringList iconThemePath() const { return {}; }

  Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                              sv::MenuLayout& layout);
  Q_SCRIPTABLE sv::MenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                             const QStringList& propertyNames);
  Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
  Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
  Q_SCRIPTABLE QList<int> EventGroup(const sv::MenuEventList& events);
  Q_SCRIPTABLE bool AboutToShow(int id);
  Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

 signals:
  Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
  Q_SCRIPTABLE void ItemsPropertiesUpdated(const sv::MenuItemPropertiesList& updatedProps,
                                           const sv::MenuItemRemovedPropertiesList& removedProps);
  Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

 private:
  static constexpr int kRootId = 0;

  QList<QAction*> Actions() const { return menu_().actions(); }
  bool Known(int id) const;
  QVariantMap Properties(int id, const QStringList& names) const;
  MenuLayout Layout(int id, int depth, const QStringList& names) const;
  void UnknownItem(int id);

  std::function<QMenu&()> menu_;
  std::function<void(QAction*)> clicked_;
};

// A Qt label as dbusmenu writes it: '_' marks the mnemonic, "__" is a plain underscore.
QString DBusMenuLabel(const QString& qtText);

}  // namespace sv
