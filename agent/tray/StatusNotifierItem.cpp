/*
 * Keeps what panels read over D-Bus and signals each change. The tool tip and status signals fire
 * only when the value really changes, while SetIcon always signals. Clicks reported by the panel
 * go to the stored callbacks.
 */
#include "StatusNotifierItem.h"

#include <utility>

namespace sv {

StatusNotifierItem::StatusNotifierItem(QString id, QDBusObjectPath menuPath, QObject* parent)
    : QObject(parent), id_(std::move(id)), menuPath_(std::move(menuPath)) {}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
  pixmaps_ = PixmapsOf(icon);
  emit NewIcon();
}

void StatusNotifierItem::SetToolTip(const QString& text) {
  if (text == title_) return;
  title_ = text;
  emit NewToolTip();
}

void StatusNotifierItem::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  emit NewStatus(status());
}

void StatusNotifierItem::ContextMenu(int, int) {
  // The reported coordinates are ignored, and nothing happens while no callback is set.
  if (contextMenu_) contextMenu_();
}

void StatusNotifierItem::Activate(int, int) {
  if (activate_) activate_();
}

// A middle click and the wheel mean nothing to the agent.
void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace sv
