#include "QtDesktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QScreen>
#include <charconv>
#include <fstream>
#include <sstream>

namespace sv {

namespace {

bool StatusNotifierHostRegistered() {
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                      QDBusConnection::sessionBus());
  return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace

TrayKind QtDesktop::Tray() {
  static const TrayKind kind =
      StatusNotifierHostRegistered() ? TrayKind::StatusNotifierItem : TrayKind::XEmbed;
  return kind;
}

ScreenSize QtDesktop::Screen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QSize size = screen->geometry().size();
  return {size.width(), size.height()};
}

double QtDesktop::DotsPerInch() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

void QtDesktop::Beep() { QApplication::beep(); }

MemoryStatus QtDesktop::Memory() {
  std::ifstream file("/proc/meminfo");
  std::stringstream text;
  text << file.rdbuf();
  return MemoryFromMeminfo(text.str()).value_or(MemoryStatus{0, 100});
}

namespace {

// The value of a "Name:   1234 kB" line, in bytes.
std::optional<std::uint64_t> MeminfoBytes(std::string_view text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') {
      continue;
    }
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    if (error != std::errc{}) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MemoryStatus> MemoryFromMeminfo(std::string_view text) {
  auto total = MeminfoBytes(text, "MemTotal");
  if (!total || *total == 0) return std::nullopt;
  auto available = MeminfoBytes(text, "MemAvailable");
  if (!available) available = MeminfoBytes(text, "MemFree");
  if (!available) return std::nullopt;
  const auto freePercent =
      static_cast<int>(std::min<std::uint64_t>(*available, *total) * 100 / *total);
  return MemoryStatus{*total, 100 - freePercent};
}

}  // namespace sv
