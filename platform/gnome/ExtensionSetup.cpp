#include "ExtensionSetup.h"

#include <QDBusMessage>
#include <QProcess>
#include <algorithm>

namespace sv {

namespace {

constexpr int kGsettingsTimeoutMs = 5000;

Result<std::string> Gsettings(const QStringList& arguments) {
  QProcess process;
  process.start("gsettings", arguments);
  if (!process.waitForStarted(kGsettingsTimeoutMs)) {
    return Error{"cannot run gsettings: " + process.errorString().toStdString()};
  }
  if (!process.waitForFinished(kGsettingsTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return Error{"gsettings did not finish"};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return Error{"gsettings " + arguments.join(' ').toStdString() + ": " +
                 QString::fromUtf8(process.readAllStandardError()).trimmed().toStdString()};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace

std::vector<std::string> ParseStringArray(std::string_view text) {
  std::vector<std::string> items;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char quote = text[at];
    if (quote != '\'' && quote != '"') continue;
    std::string item;
    for (++at; at < text.size() && text[at] != quote; ++at) {
      if (text[at] == '\\' && at + 1 < text.size()) ++at;
      item += text[at];
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string FormatStringArray(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const std::string& item : items) {
    if (text.size() > 1) text += ", ";
    text += '\'';
    for (char c : item) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    text += '\'';
  }
  return text + "]";
}

Result<ExtensionEnabling> EnableShellExtension(QDBusConnection bus) {
  // Turning an extension off in GNOME's Extensions app lists it here; enabling it would undo that.
  auto disabled = Gsettings({"get", "org.gnome.shell", "disabled-extensions"});
  if (!disabled) return disabled.error();
  const std::vector<std::string> off = ParseStringArray(*disabled);
  if (std::find(off.begin(), off.end(), kShellExtensionUuid) != off.end()) {
    return ExtensionEnabling::TurnedOff;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "EnableExtension");
  call.setArguments({QString(kShellExtensionUuid)});
  const QDBusMessage reply = bus.call(call, QDBus::Block, kGsettingsTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) {
    return ExtensionEnabling::LoadedNow;
  }
  // The Shell looks for extensions only at log-in: one installed since is not known to it.
  auto current = Gsettings({"get", "org.gnome.shell", "enabled-extensions"});
  if (!current) return current.error();
  std::vector<std::string> enabled = ParseStringArray(*current);
  if (std::find(enabled.begin(), enabled.end(), kShellExtensionUuid) != enabled.end()) {
    return ExtensionEnabling::AlreadyForLogIn;
  }
  enabled.push_back(kShellExtensionUuid);
  auto set = Gsettings({"set", "org.gnome.shell", "enabled-extensions",
                        QString::fromStdString(FormatStringArray(enabled))});
  if (!set) return set.error();
  return ExtensionEnabling::ForNextLogIn;
}

}  // namespace sv
