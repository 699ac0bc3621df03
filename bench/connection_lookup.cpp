// Asking the kernel who holds the other end of one loopback connection,
// while other processes hold 60,000 loopback sockets (as any user of the
// computer may): the lookup alone, the whole socket tables it spares the
// program from reading, and a request to the account service of this
// computer through the program's own network access, with the longest time
// it kept the GUI thread from its events.

#include "account/local_service_link.h"
#include "account/local_service_network.h"
#include "account_store.h"
#include "gui_thread_probes.h"
#include "services_server.h"
#include "tcp_socket_lookup.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int crowdSockets = 60000;

// A listener on 127.0.0.1 at a free port, and its port.
int listenOnLoopback(int &port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

// A connection to the listener, accepted: two sockets. The client's end,
// or -1.
int connectAndAccept(int listener, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) >= 0 ? fd : -1;
}

// Child processes that each hold as many loopback connections as their
// descriptor limit allows, until the benchmark ends; they die with it.
class LoopbackCrowd {
 public:
  explicit LoopbackCrowd(int sockets) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // Room for the listener and what the child inherited.
    const int perChild = int(std::min<rlim_t>(limit.rlim_cur - 64, 20000) / 2);
    while (sockets_ < sockets && perChild > 0) {
      const int connections = std::min(perChild, (sockets - sockets_ + 1) / 2);
      const int held = startChild(connections);
      if (held <= 0) break;
      sockets_ += 2 * held;
    }
  }
  ~LoopbackCrowd() {
    for (const pid_t child : children_) kill(child, SIGKILL);
    for (const pid_t child : children_) waitpid(child, nullptr, 0);
  }
  LoopbackCrowd(const LoopbackCrowd &) = delete;
  LoopbackCrowd &operator=(const LoopbackCrowd &) = delete;

  int sockets() const { return sockets_; }

 private:
  // The connections the child holds.
  int startChild(int connections) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int port = 0;
      const int listener = listenOnLoopback(port);
      int held = 0;
      while (listener >= 0 && held < connections && connectAndAccept(listener, port) >= 0) ++held;
      if (write(ends[1], &held, sizeof held) != sizeof held) _exit(1);
      pause();
      _exit(0);
    }
    close(ends[1]);
    int held = 0;
    if (child > 0) {
      children_.push_back(child);
      if (read(ends[0], &held, sizeof held) != sizeof held) held = 0;
    }
    close(ends[0]);
    return held;
  }

  std::vector<pid_t> children_;
  int sockets_ = 0;
};

LoopbackCrowd &crowd() {
  static LoopbackCrowd *instance = new LoopbackCrowd(crowdSockets);
  return *instance;
}

void BM_LookUpTheOtherEndOfOneConnection(benchmark::State &state) {
  const int sockets = crowd().sockets();
  int port = 0;
  const int listener = listenOnLoopback(port);
  const int client = connectAndAccept(listener, port);
  const std::optional<vornel::sockdiag::TcpEnds> ends = vornel::sockdiag::tcpEndsOf(client);
  if (!ends) return state.SkipWithError("no loopback connection");
  for (auto _ : state) {
    const vornel::sockdiag::TcpSocketLookup lookup =
        vornel::sockdiag::lookupTcpSocket(vornel::sockdiag::otherSide(*ends));
    if (lookup.result != vornel::sockdiag::TcpSocketLookup::Result::Found) return state.SkipWithError("not found");
    benchmark::DoNotOptimize(lookup);
  }
  state.counters["sockets"] = sockets;
  close(client);
  close(listener);
}
BENCHMARK(BM_LookUpTheOtherEndOfOneConnection)->Unit(benchmark::kMicrosecond);

// What the lookup spares: one reading of the kernel's whole TCP tables.
void BM_ReadTheWholeSocketTables(benchmark::State &state) {
  const int sockets = crowd().sockets();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      std::ifstream table(path);
      bytes += std::string(std::istreambuf_iterator<char>(table), {}).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["sockets"] = sockets;
}
BENCHMARK(BM_ReadTheWholeSocketTables)->Unit(benchmark::kMillisecond);

// The account service of this computer, in this process.
struct InProcessService {
  InProcessService()
      : store(folder.filePath(QStringLiteral("accounts.db")).toStdString(), [] { return std::int64_t(0); }),
        server(store, settings()) {
    port = server.bind(0).value_or(0);
    thread = std::thread([this] { server.listen(); });
  }
  static vornel::services::ServiceSettings settings() {
    vornel::services::ServiceSettings settings;
    settings.anonKey = "bench-key";
    settings.email = "bench@localhost";
    return settings;
  }
  ~InProcessService() {
    server.stop();
    thread.join();
  }
  QTemporaryDir folder;
  vornel::services::AccountStore store;
  vornel::services::ServicesServer server;
  int port = 0;
  std::thread thread;
};

void BM_RequestToTheAccountService(benchmark::State &state) {
  // The crowd forks before the application object exists.
  const int sockets = crowd().sockets();
  vornel::bench::TimedApplication &application = vornel::bench::application();
  InProcessService service;
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port);
  vornel::account::LocalServiceLink link({{QUrl(base), QStringLiteral("bench-key")}}, [] { return std::nullopt; });
  vornel::account::LocalServiceNetwork network;
  application.longestEventWallNs = 0;
  for (auto _ : state) {
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(base + QStringLiteral("/auth/v1/health?challenge=x"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
      delete reply;
      return state.SkipWithError("the service did not answer");
    }
    delete reply;
  }
  state.counters["sockets"] = sockets;
  state.counters["gui_longest_ms"] = double(application.longestEventWallNs) / 1e6;
}
BENCHMARK(BM_RequestToTheAccountService)->Unit(benchmark::kMillisecond);

}  // namespace
