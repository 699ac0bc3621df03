// vornel-services: the account service and web API of this computer, for
// every Vornel of the user. Vornel starts it when no other service is named:
//
//   vornel-services --state DIR --publish FILE
//
// DIR keeps the accounts (SQLite) and the anonymous key, and must be the
// user's alone (base/data_folder.h); FILE, written once
// the service listens, tells programs its address and key. One service runs
// per state folder; a second one leaves at once. It exits after an hour
// without requests, or on SIGTERM.

#include "account_store.h"
#include "base/data_folder.h"
#include "private_files.h"
#include "services_server.h"

#include <nlohmann/json.hpp>
#include <pthread.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace vornel::services;

constexpr auto idleExit = std::chrono::hours(1);

int fail(const std::string &text) {
  std::fprintf(stderr, "vornel-services: %s\n", text.c_str());
  return 1;
}

// "<login name>@<host name>": the account is the user of this computer.
std::string localEmail() {
  const passwd *user = getpwuid(getuid());
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
  return std::string(user && user->pw_name ? user->pw_name : std::to_string(getuid())) + "@" + host;
}

// Waits for a stop signal or an hour without requests, then stops the server.
void watch(ServicesServer &server, const sigset_t &signals, const std::atomic<bool> &finished) {
  const timespec second{1, 0};
  while (!finished) {
    const bool idle = std::chrono::steady_clock::now() - server.lastRequest() > idleExit;
    if (sigtimedwait(&signals, nullptr, &second) > 0 || idle) {
      server.stop();
      return;
    }
  }
}

}  // namespace

int main(int argc, char *argv[]) {
  std::string state;
  std::string publish;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--state")
      state = argv[i + 1];
    else if (option == "--publish")
      publish = argv[i + 1];
    else
      return fail("unknown option " + option);
  }
  if (state.empty() || publish.empty() || argc % 2 == 0)
    return fail("usage: vornel-services --state DIR --publish FILE");

  umask(077);
  // The folder holds the key and the tokens' hashes: the user's alone by
  // the rule of Vornel's data folder, or no service is started from it.
  // Held for the service's life: everything in it goes in through the
  // folder judged, never by its name again.
  const vornel::files::DataSubfolder folder = vornel::files::open_own_folder(state);
  if (folder.fd < 0) return fail("will not keep its state in " + state + ": " + folder.why);
  const int lock = openat(folder.fd, "lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return fail("cannot open the lock in " + state);
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "vornel-services: another service already serves %s\n", state.c_str());
    return 0;
  }
  // The service outlives the program and the terminal that started it.
  setsid();

  // Stop signals are taken by the watcher alone; the server's threads
  // inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    const std::string anonKey = anonKeyIn(folder.fd);
    ServiceSettings settings;
    settings.anonKey = anonKey;
    settings.email = localEmail();
    settings.readAiEnvironment();
    AccountStore store(vornel::files::path_through(folder.fd) + "/accounts.db",
                       [] { return std::int64_t(std::time(nullptr)); });
    ServicesServer server(store, std::move(settings));
    const auto lastPort = readFile(folder.fd, "port");
    const std::optional<int> port = server.bind(lastPort ? std::atoi(lastPort->c_str()) : 0);
    if (!port) return fail("cannot listen on 127.0.0.1");
    writePrivateFile(folder.fd, "port", std::to_string(*port));
    const nlohmann::json publication = {
        {"url", "http://127.0.0.1:" + std::to_string(*port)}, {"anonKey", anonKey}, {"pid", getpid()}};
    if (!writePrivateFile(AT_FDCWD, publish, publication.dump())) return fail("cannot write " + publish);
    std::fprintf(stderr, "vornel-services: listening on 127.0.0.1:%d\n", *port);

    std::atomic<bool> finished = false;
    std::thread watcher(watch, std::ref(server), std::cref(signals), std::cref(finished));
    pthread_setname_np(watcher.native_handle(), "signal-watch");
    server.listen();
    finished = true;
    watcher.join();
    // Only while the lock is held: the file is ours.
    unlink(publish.c_str());
    std::fprintf(stderr, "vornel-services: stopped\n");
  } catch (const std::exception &failure) {
    return fail(failure.what());
  }
  return 0;
}
