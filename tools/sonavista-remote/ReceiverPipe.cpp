#include "ReceiverPipe.h"

#include "Remote.h"
#include "SystemError.h"
#include "WideText.h"

namespace sv::remote {

namespace {

// Reports a client may have waiting behind the one being written; more are lost, as a full
// socket loses them on Linux.
constexpr std::size_t kQueueLimit = 64;
// WaitForMultipleObjects takes at most 64 handles: two per client, and the listener's and the
// remote's own.
constexpr std::size_t kClientLimit = 30;
// How long unplugging waits for the clients to read the reports on their way.
constexpr std::chrono::milliseconds kDeliveryLimit{2000};

// Whether the client still holds its end: a read waiting for it to leave does not always end
// under Wine when it does.
bool StillConnected(HANDLE pipe) {
  return PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr) != 0;
}

}  // namespace

struct ReceiverPipe::Client {
  UniqueHandle pipe;
  Clock::time_point since;
  // A read that ends only when the client leaves (clients send nothing).
  UniqueHandle leftEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED leaving{};
  std::uint8_t unused = 0;
  UniqueHandle writtenEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED writing{};
  bool busy = false;
  Report inFlight;
  std::deque<Report> queued;

  ~Client() {
    CancelIoEx(pipe.get(), nullptr);
    DWORD ignored = 0;
    GetOverlappedResult(pipe.get(), &leaving, &ignored, TRUE);
    if (busy) GetOverlappedResult(pipe.get(), &writing, &ignored, TRUE);
  }
};

ReceiverPipe::ReceiverPipe(std::string path, VirtualReceiverHello hello)
    : path_(WideFromUtf8(path)), hello_(hello) {
  connected_ = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

ReceiverPipe::~ReceiverPipe() { Unplug(); }

std::string ReceiverPipe::Plug() {
  if (plugged_) return {};
  std::string failure;
  if (!Listen(true, failure)) return failure;
  plugged_ = true;
  return {};
}

void ReceiverPipe::Unplug() {
  if (listener_.valid()) {
    CancelIoEx(listener_.get(), &connecting_);
    DWORD ignored = 0;
    GetOverlappedResult(listener_.get(), &connecting_, &ignored, TRUE);
    listener_ = UniqueHandle();
  }
  DeliverQueued();
  clients_.clear();
  plugged_ = false;
}

void ReceiverPipe::DeliverQueued() {
  // As a closed socket's peer still reads what was sent before: the reports on their way are
  // written out first, as long as the clients go on reading.
  const auto end = Clock::now() + kDeliveryLimit;
  for (;;) {
    std::vector<HANDLE> waits;
    for (const auto& client : clients_) {
      if (!client->busy) continue;
      waits.push_back(client->writtenEvent.get());
      waits.push_back(client->leftEvent.get());
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (waits.empty() || left <= 0 || waits.size() > MAXIMUM_WAIT_OBJECTS) return;
    if (WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE,
                               static_cast<DWORD>(left)) == WAIT_TIMEOUT) {
      return;
    }
    Service();
  }
}

bool ReceiverPipe::Listen(bool first, std::string& failure) {
  const std::string path = Utf8FromWide(path_);
  // Wine lets a second server make the first instance as well: ask whether anyone serves.
  if (first && (WaitNamedPipeW(path_.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND)) {
    failure = "cannot serve " + path + ": another receiver serves it";
    return false;
  }
  // No out buffer: a write ends when the client has read it.
  UniqueHandle pipe(CreateNamedPipeW(
      path_.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr));
  if (!pipe.valid()) {
    const DWORD error = GetLastError();
    failure = error == ERROR_ACCESS_DENIED && first
                  ? "cannot serve " + path + ": another receiver serves it"
                  : "cannot serve " + path + ": " + SystemMessage(error);
    return false;
  }
  connecting_ = OVERLAPPED{};
  connecting_.hEvent = connected_.get();
  ResetEvent(connected_.get());
  if (!ConnectNamedPipe(pipe.get(), &connecting_)) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) {
      SetEvent(connected_.get());
    } else if (error != ERROR_IO_PENDING) {
      failure = "cannot serve " + path + ": " + SystemMessage(error);
      return false;
    }
  }
  listener_ = std::move(pipe);
  return true;
}

std::vector<HANDLE> ReceiverPipe::WaitHandles() const {
  std::vector<HANDLE> handles;
  if (listener_.valid()) handles.push_back(connected_.get());
  for (const auto& client : clients_) {
    handles.push_back(client->leftEvent.get());
    // Only a write still on its way: one that ended at once leaves its event set for good.
    if (client->busy) handles.push_back(client->writtenEvent.get());
  }
  return handles;
}

void ReceiverPipe::Service() {
  if (listener_.valid() && WaitForSingleObject(connected_.get(), 0) == WAIT_OBJECT_0) Accept();
  for (std::size_t i = clients_.size(); i-- > 0;) {
    Client& client = *clients_[i];
    bool gone = WaitForSingleObject(client.leftEvent.get(), 0) == WAIT_OBJECT_0 ||
                !StillConnected(client.pipe.get());
    if (!gone && client.busy &&
        WaitForSingleObject(client.writtenEvent.get(), 0) == WAIT_OBJECT_0) {
      DWORD written = 0;
      gone = !GetOverlappedResult(client.pipe.get(), &client.writing, &written, FALSE);
      client.busy = false;
      if (!gone) gone = !Pump(client);
    }
    if (gone) clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void ReceiverPipe::Accept() {
  DWORD ignored = 0;
  const bool connected = GetOverlappedResult(listener_.get(), &connecting_, &ignored, FALSE) ||
                         GetLastError() == ERROR_PIPE_CONNECTED;
  UniqueHandle pipe = std::move(listener_);
  std::string failure;
  // A listener that cannot be made again leaves the receiver plugged in for the clients it has.
  if (!Listen(false, failure)) Complain("sonavista-remote: " + failure);
  if (!connected || clients_.size() >= kClientLimit) return;

  auto client = std::make_unique<Client>();
  client->pipe = std::move(pipe);
  client->since = Clock::now();
  client->leaving.hEvent = client->leftEvent.get();
  client->writing.hEvent = client->writtenEvent.get();
  if (!ReadFile(client->pipe.get(), &client->unused, 1, nullptr, &client->leaving) &&
      GetLastError() != ERROR_IO_PENDING) {
    return;
  }
  const auto hello = EncodeHello(hello_);
  Queue(*client, Report(hello.begin(), hello.end()));
  if (!Pump(*client)) return;
  clients_.push_back(std::move(client));
}

void ReceiverPipe::Send(const Report& report) {
  for (std::size_t i = clients_.size(); i-- > 0;) {
    Queue(*clients_[i], report);
    if (!Pump(*clients_[i])) clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void ReceiverPipe::SendIdle(const Report& report) {
  for (std::size_t i = clients_.size(); i-- > 0;) {
    if (clients_[i]->busy || !clients_[i]->queued.empty()) continue;
    Queue(*clients_[i], report);
    if (!Pump(*clients_[i])) clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool ReceiverPipe::HasSettledClient(Clock::time_point settled) const {
  for (const auto& client : clients_) {
    if (client->since <= settled && StillConnected(client->pipe.get())) return true;
  }
  return false;
}

void ReceiverPipe::Queue(Client& client, const Report& report) {
  if (client.queued.size() < kQueueLimit) client.queued.push_back(report);
}

bool ReceiverPipe::Pump(Client& client) {
  while (!client.busy && !client.queued.empty()) {
    client.inFlight = std::move(client.queued.front());
    client.queued.pop_front();
    ResetEvent(client.writtenEvent.get());
    if (WriteFile(client.pipe.get(), client.inFlight.data(),
                  static_cast<DWORD>(client.inFlight.size()), nullptr, &client.writing)) {
      continue;
    }
    if (GetLastError() != ERROR_IO_PENDING) return false;
    client.busy = true;
  }
  return true;
}

}  // namespace sv::remote
