#include "QtDesktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "DesktopEntries.h"

namespace sv {

namespace {

// A panel that does not answer within this time is taken for none.
constexpr int kWatcherTimeoutMs = 2000;

bool StatusNotifierHostRegistered() {
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusMessage get = QDBusMessage::createMethodCall(
      watcher, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({watcher, QStringLiteral("IsStatusNotifierHostRegistered")});
  const QDBusReply<QDBusVariant> host =
      QDBusConnection::sessionBus().call(get, QDBus::Block, kWatcherTimeoutMs);
  return host.isValid() && host.value().variant().toBool();
}

}  // namespace

TrayKind QtDesktop::Tray() {
  return StatusNotifierHostRegistered() ? TrayKind::StatusNotifierItem : TrayKind::XEmbed;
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

double QtDesktop::PixelRatio() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

void QtDesktop::Beep() { QApplication::beep(); }

MemoryStatus QtDesktop::Memory() {
  std::ifstream file("/proc/meminfo");
  std::stringstream text;
  text << file.rdbuf();
  return MemoryFromMeminfo(text.str()).value_or(MemoryStatus{0, 100});
}

namespace {

// A session without an icon theme (no desktop environment, or offscreen) looks in hicolor, the
// theme all others fall back to, in the XDG data directories.
void UseFallbackIconThemeIfNone() {
  if (!QIcon::themeName().isEmpty()) return;
  QStringList paths = QIcon::themeSearchPaths();
  for (const auto& directory : DataDirectories()) {
    paths << QString::fromStdString(directory) + "/icons";
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName("hicolor");
}

// An entry's Icon: a file when it is an absolute path, else a name in the icon theme, or a
// picture of that name in the pixmaps directory where older programs put theirs.
QIcon LoadIcon(const QString& icon) {
  if (QDir::isAbsolutePath(icon)) return QIcon(icon);
  QString name = icon;
  for (const char* extension : {".png", ".svg", ".xpm"}) {
    if (name.endsWith(extension)) name.chop(4);
  }
  QIcon themed = QIcon::fromTheme(name);
  if (!themed.isNull()) return themed;
  for (const char* extension : {".png", ".svg", ".xpm"}) {
    const QString file = "/usr/share/pixmaps/" + name + extension;
    if (QFileInfo::exists(file)) return QIcon(file);
  }
  return {};
}

// What a program without an icon of its own shows: the icon theme's generic executable, or,
// in a theme without one, the toolkit's picture of a file.
QIcon GenericProgramIcon() {
  QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  if (!themed.isNull()) return themed;
  auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance());
  return widgets ? widgets->style()->standardIcon(QStyle::SP_FileIcon) : QIcon();
}

bool IsExecutableFile(std::string_view path) {
  const QFileInfo file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  return file.isFile() && file.isExecutable();
}

}  // namespace

std::optional<IconImage> QtDesktop::ProgramIcon(std::string_view path, int size,
                                                double pixelRatio) {
  UseFallbackIconThemeIfNone();
  QIcon icon;
  if (auto name = ApplicationIconFor(path, ApplicationDirectories())) {
    icon = LoadIcon(QString::fromStdString(*name));
  }
  if (icon.isNull() && IsExecutableFile(path)) icon = GenericProgramIcon();
  if (icon.isNull()) return std::nullopt;
  QPixmap pixmap = icon.pixmap(QSize(size, size), pixelRatio);
  if (pixmap.isNull()) return std::nullopt;
  // A theme without this size gives a smaller picture: it goes in the middle.
  const int pixels = static_cast<int>(std::ceil(size * pixelRatio));
  pixmap.setDevicePixelRatio(1);
  QImage image(pixels, pixels, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.drawPixmap((pixels - pixmap.width()) / 2, (pixels - pixmap.height()) / 2, pixmap);
  painter.end();
  IconImage picture{pixels, pixels, {}, pixelRatio};
  picture.argb.reserve(static_cast<std::size_t>(pixels) * static_cast<std::size_t>(pixels));
  for (int y = 0; y < pixels; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    picture.argb.insert(picture.argb.end(), row, row + pixels);
  }
  return picture;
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
