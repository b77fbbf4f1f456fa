#include "KwinScript.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace sv {

namespace {

constexpr char kKwinService[] = "org.kde.KWin";
constexpr char kScriptingPath[] = "/Scripting";
constexpr char kScriptingInterface[] = "org.kde.kwin.Scripting";
constexpr char kPortPath[] = "/KwinScript";
constexpr char kPortInterface[] = "org.sonavista.KwinScript";
// KWin gives up on a call after about 20 s and then stops the script: a waiting call is answered
// with "wait" well before.
constexpr std::chrono::seconds kKeepAlive(8);
constexpr std::chrono::seconds kStartLimit(5);
// How long KWin may take to load, start or unload a script (ms): a KWin that hangs must not hold
// the agent for D-Bus's default 25 s.
constexpr int kCallLimit = 2000;

std::atomic<int> connectionCount{0};

// Each program has a script of its own (the agent's and the setup tool's run side by side), so
// that the copy a program unloads at start is only ever its own, left by an earlier run.
QString PluginName() {
  const QString program = QCoreApplication::instance() != nullptr
                              ? QCoreApplication::applicationName()
                              : QStringLiteral("program");
  return "sonavista-windows-" + program;
}

KwinWindows ParseState(const QJsonObject& object) {
  KwinWindows state;
  state.revision = static_cast<std::uint64_t>(object.value("revision").toDouble());
  state.active = object.value("active").toString().toStdString();
  for (const QJsonValue& value : object.value("windows").toArray()) {
    const QJsonObject window = value.toObject();
    state.windows.push_back({window.value("id").toString().toStdString(),
                             window.value("className").toString().toStdString(),
                             window.value("title").toString().toStdString(),
                             window.value("minimised").toBool(), window.value("transient").toBool(),
                             static_cast<std::uint32_t>(window.value("x11Window").toDouble()),
                             static_cast<std::uint64_t>(window.value("activated").toDouble())});
  }
  return state;
}

QString CommandText(std::uint64_t serial, const char* op, const std::string& window) {
  QJsonObject command{
      {"serial", static_cast<double>(serial)}, {"op", op}, {"id", QString::fromStdString(window)}};
  return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

}  // namespace

struct KwinScript::Channel {
  QDBusConnection bus{QString()};
  QString kwin;  // KWin's own name on the bus: the only caller let in
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<QDBusMessage> held;  // the script's call waiting for a command
  std::uint64_t heldCount = 0;       // calls held so far, to tell the keep-alive which one it is
  std::deque<QString> queued;        // commands sent while no call was waiting
  std::uint64_t serial = 0;          // of the last command
  std::uint64_t answered = 0;        // serial of the last command answered
  bool started = false;
  KwinWindows latest;

  // Sends the command now if the script's call waits, else with its next call. Called locked.
  void Send(const QString& command) {
    if (held) {
      bus.send(held->createReply(command));
      held.reset();
    } else {
      queued.push_back(command);
    }
  }

  void Take(const QString& text) {
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    if (object.isEmpty()) return;
    KwinWindows state = ParseState(object);
    if (state.revision > latest.revision) latest = std::move(state);
    answered = std::max(answered, static_cast<std::uint64_t>(object.value("serial").toDouble()));
  }
};

// The object the script calls: Next(answer) -> command, held until there is one; Update(state).
class KwinScriptPort final : public QDBusVirtualObject {
 public:
  explicit KwinScriptPort(std::shared_ptr<KwinScript::Channel> channel)
      : channel_(std::move(channel)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.sonavista.KwinScript\">"
        "<method name=\"Next\"><arg direction=\"in\" type=\"s\"/>"
        "<arg direction=\"out\" type=\"s\"/></method>"
        "<method name=\"Update\"><arg direction=\"in\" type=\"s\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.interface() != kPortInterface) return false;
    Channel& channel = *channel_;
    std::unique_lock lock(channel.mutex);
    if (message.service() != channel.kwin) {
      bus.send(message.createErrorReply(QDBusError::AccessDenied, "only KWin calls this"));
      return true;
    }
    const QString text = message.arguments().value(0).toString();
    if (message.member() == "Update") {
      channel.Take(text);
      bus.send(message.createReply());
    } else if (message.member() == "Next") {
      channel.started = true;
      channel.Take(text);
      if (channel.held) bus.send(channel.held->createReply(CommandText(0, "wait", {})));
      if (!channel.queued.empty()) {
        bus.send(message.createReply(channel.queued.front()));
        channel.queued.pop_front();
      } else {
        message.setDelayedReply(true);
        channel.held = message;
        const std::uint64_t count = ++channel.heldCount;
        QTimer::singleShot(kKeepAlive, this, [channel = channel_, count] {
          std::lock_guard lock(channel->mutex);
          if (!channel->held || channel->heldCount != count) return;
          channel->bus.send(channel->held->createReply(CommandText(0, "wait", {})));
          channel->held.reset();
        });
      }
    } else {
      return false;
    }
    lock.unlock();
    channel.changed.notify_all();
    return true;
  }

 private:
  using Channel = KwinScript::Channel;
  std::shared_ptr<Channel> channel_;
};

KwinScript::KwinScript()
    : channel_(std::make_shared<Channel>()),
      bus_(QDBusConnection::connectToBus(
          QDBusConnection::SessionBus,
          QStringLiteral("sonavista-kwin-%1").arg(connectionCount.fetch_add(1)))) {}

Result<std::unique_ptr<KwinScript>> KwinScript::Load() {
  std::unique_ptr<KwinScript> script(new KwinScript);
  if (Result<void> started = script->Start(); !started) return started.error();
  return script;
}

Result<void> KwinScript::Start() {
  if (!bus_.isConnected()) {
    return Error{"cannot connect to the session bus: " + bus_.lastError().message().toStdString()};
  }
  if (!bus_.interface()->isServiceRegistered(kKwinService)) {
    return Error{"KWin is not on the session bus (no " + std::string(kKwinService) + ")"};
  }
  channel_->bus = bus_;
  port_ = std::make_unique<KwinScriptPort>(channel_);
  port_->moveToThread(&thread_);
  thread_.start();
  if (!bus_.registerVirtualObject(kPortPath, port_.get())) {
    return Error{"cannot offer the window script's object on the session bus: " +
                 bus_.lastError().message().toStdString()};
  }
  return Run();
}

Result<void> KwinScript::Run() {
  const QDBusReply<QString> owner = bus_.interface()->serviceOwner(kKwinService);
  if (!owner.isValid()) {
    return Error{"KWin is not on the session bus (no " + std::string(kKwinService) + ")"};
  }
  std::uint64_t revision = 0;
  {
    std::lock_guard lock(channel_->mutex);
    revision = channel_->latest.revision;
    channel_->kwin = owner.value();
    channel_->started = false;
    channel_->held.reset();
    channel_->queued.clear();
  }

  QTemporaryFile file(QDir::tempPath() + "/sonavista-kwin-XXXXXX.js");
  QString text = QString::fromUtf8(kKwinScriptText);
  text.replace("@AGENT_SERVICE@", bus_.baseService())
      .replace("@AGENT_PATH@", kPortPath)
      .replace("@AGENT_INTERFACE@", kPortInterface)
      .replace("@FIRST_REVISION@", QString::number(revision));
  if (!file.open() || file.write(text.toUtf8()) < 0 || !file.flush()) {
    return Error{"cannot write the window script for KWin to " + file.fileName().toStdString() +
                 ": " + file.errorString().toStdString()};
  }

  auto scripting = [this](const char* method, QVariantList arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kKwinService, kScriptingPath, kScriptingInterface, method);
    call.setArguments(arguments);
    return bus_.call(call, QDBus::Block, kCallLimit);
  };
  // A copy left by an earlier run that ended without unloading it would hold the name.
  scripting("unloadScript", {PluginName()});
  const QDBusReply<int> id = scripting("loadScript", {file.fileName(), PluginName()});
  if (!id.isValid() || id.value() < 0) {
    return Error{
        "KWin did not load the window script: " +
        (id.isValid() ? std::string("it refused it") : id.error().message().toStdString())};
  }
  loaded_ = true;
  // KWin 6 offers each script at /Scripting/ScriptN, KWin 5 at /N.
  QDBusMessage run =
      bus_.call(QDBusMessage::createMethodCall(
                    kKwinService, QStringLiteral("/Scripting/Script%1").arg(id.value()),
                    "org.kde.kwin.Script", "run"),
                QDBus::Block, kCallLimit);
  if (run.type() == QDBusMessage::ErrorMessage) {
    run = bus_.call(
        QDBusMessage::createMethodCall(kKwinService, QStringLiteral("/%1").arg(id.value()),
                                       "org.kde.kwin.Script", "run"),
        QDBus::Block, kCallLimit);
  }
  if (run.type() == QDBusMessage::ErrorMessage) {
    return Error{"KWin did not start the window script: " + run.errorMessage().toStdString()};
  }
  // KWin reads the file after answering: it stays until the script has called.
  std::unique_lock lock(channel_->mutex);
  if (!channel_->changed.wait_for(lock, kStartLimit, [this] { return channel_->started; })) {
    return Error{"the window script started in KWin did not call back within " +
                 std::to_string(kStartLimit.count()) + " s"};
  }
  return {};
}

KwinScript::~KwinScript() {
  if (loaded_) {
    QDBusMessage unload = QDBusMessage::createMethodCall(kKwinService, kScriptingPath,
                                                         kScriptingInterface, "unloadScript");
    unload.setArguments({PluginName()});
    bus_.call(unload, QDBus::Block, kCallLimit);
  }
  bus_.unregisterObject(kPortPath);
  thread_.quit();
  thread_.wait();
  port_.reset();
  const QString name = bus_.name();
  bus_ = QDBusConnection(QString());
  channel_->bus = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(name);
}

Result<void> KwinScript::Restart() { return Run(); }

std::optional<KwinWindows> KwinScript::Ask(Command command, const std::string& window,
                                           std::chrono::milliseconds limit) {
  const char* op = command == Command::Report    ? "report"
                   : command == Command::Restore ? "restore"
                                                 : "activate";
  std::unique_lock lock(channel_->mutex);
  const std::uint64_t serial = ++channel_->serial;
  const QString text = CommandText(serial, op, window);
  channel_->Send(text);
  if (!channel_->changed.wait_for(lock, limit, [&] { return channel_->answered >= serial; })) {
    // A window brought forward long after it was asked for would surprise the user.
    std::erase(channel_->queued, text);
    return std::nullopt;
  }
  return channel_->latest;
}

KwinWindows KwinScript::Latest() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->latest;
}

bool KwinScript::WaitForReport(std::uint64_t revision,
                               std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(channel_->mutex);
  return channel_->changed.wait_until(lock, deadline,
                                      [&] { return channel_->latest.revision > revision; });
}

}  // namespace sv
