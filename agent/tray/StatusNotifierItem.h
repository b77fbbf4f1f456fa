#pragma once

#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <functional>

#include "StatusNotifierTypes.h"

namespace sv {

// The tray icon as a panel reads it over org.kde.StatusNotifierItem: its picture, tool tip and
// menu, and the clicks the panel reports. The panel draws the icon; the item only describes it.
class StatusNotifierItem final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ noIconName)
  Q_PROPERTY(sv::IconPixmapList IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ noIconName)
  Q_PROPERTY(sv::IconPixmapList OverlayIconPixmap READ noPixmap)
  Q_PROPERTY(QString AttentionIconName READ noIconName)
  Q_PROPERTY(sv::IconPixmapList AttentionIconPixmap READ noPixmap)
  Q_PROPERTY(QString AttentionMovieName READ noIconName)
  Q_PROPERTY(QString IconThemePath READ noIconName)
  Q_PROPERTY(sv::ToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)

 public:
  // `id` names the program to the panel; `menuPath` is where its dbusmenu is exported.
  StatusNotifierItem(QString id, QDBusObjectPath menuPath, QObject* parent = nullptr);

  // What the panel reports: a left click, and a request for the program's own menu. (Plain
  // functions, not Qt signals: every signal of an exported object is offered to the bus.)
  void OnActivate(std::function<void()> activate) { activate_ = std::move(activate); }
  void OnContextMenu(std::function<void()> contextMenu) { contextMenu_ = std::move(contextMenu); }

  void SetIcon(const QIcon& icon);
  void SetToolTip(const QString& text);
  // A passive item is one the panel may hide: the icon is being withdrawn.
  void SetActive(bool active);

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return id_; }
  QString title() const { return title_; }
  QString status() const { return active_ ? QStringLiteral("Active") : QStringLiteral("Passive"); }
  int windowId() const { return 0; }
  QString noIconName() const { return {}; }
  IconPixmapList iconPixmap() const { return pixmaps_; }
  IconPixmapList noPixmap() const { return {}; }
  ToolTip toolTip() const { return {{}, {}, title_, {}}; }
  // The panel shows the menu on a right click and reports a left click as Activate.
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menu() const { return menuPath_; }

  Q_SCRIPTABLE void ContextMenu(int x, int y);
  Q_SCRIPTABLE void Activate(int x, int y);
  Q_SCRIPTABLE void SecondaryActivate(int x, int y);
  Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

 signals:
  Q_SCRIPTABLE void NewIcon();
  Q_SCRIPTABLE void NewToolTip();
  Q_SCRIPTABLE void NewStatus(const QString& status);

 private:
  QString id_;
  QDBusObjectPath menuPath_;
  QString title_;
  IconPixmapList pixmaps_;
  bool active_ = true;
  std::function<void()> activate_;
  std::function<void()> contextMenu_;
};

}  // namespace sv
