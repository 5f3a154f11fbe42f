#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "database.hpp"
#include "endpoints.hpp"
#include "options.hpp"
#include "secrets.hpp"
#include "seed_data.hpp"
#include "server_log.hpp"
#include "service.hpp"
#include "web_app.hpp"

using namespace rorizar::devserver;

namespace {

constexpr int kBacklog = 512;

// Every connection the library serves holds one of the pool's threads for as long as it is kept
// alive, idle or not, so the pool is sized for the clients rather than for the work: a few per
// core, and never so few that a handful of idle keep-alive connections starve the next client.
int ThreadsFor(const ServerOptions& options) {
  if (options.threads > 0) return options.threads;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(32, 4 * cores);
}

std::string HostInAddress(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

// The database holds customers' phones and sessions: it is created readable by its owner only,
// in a folder of its own when it lives in the shared temporary folder. SQLite gives its journal
// files the mode of the database file.
bool PrepareDatabaseFile(const std::string& path) {
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder)) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      std::cerr << "rorizar-devserver: cannot create " << folder << ": " << std::strerror(errno)
                << "\n";
      return false;
    }
  }
  if (path == DefaultDatabasePath()) {
    // Someone else's folder of that name in the shared temporary folder is not ours to use.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
      std::cerr << "rorizar-devserver: " << folder << " is not a folder of this user\n";
      return false;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::cerr << "rorizar-devserver: cannot open " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* help = std::get_if<HelpRequested>(&parsed)) {
    std::cout << help->text;
    return 0;
  }
  if (const auto* error = std::get_if<OptionsError>(&parsed)) {
    std::cerr << "rorizar-devserver: " << error->message << "\n";
    return 2;
  }
  auto options = std::get<ServerOptions>(parsed);

  if (!InitialiseSecrets()) {
    std::cerr << "rorizar-devserver: no source of random numbers\n";
    return 1;
  }
  // The switches can fail every request or break machines: they are no one's but the operator's.
  const bool madeAdminToken = options.adminToken.empty();
  if (madeAdminToken) options.adminToken = RandomSecret(18);
  // A client that goes away mid-reply must cost a failed write, not the process.
  signal(SIGPIPE, SIG_IGN);
  // Termination is taken by one thread with sigwait, so every other thread is spared it; the
  // mask is set before any thread starts so that they all inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  if (options.reset) Database::RemoveFiles(options.dbPath);
  if (!PrepareDatabaseFile(options.dbPath)) return 1;

  std::unique_ptr<Database> db;
  try {
    db = std::make_unique<Database>(options.dbPath,
                                    [&](Connection& sql) { SeedDatabase(sql, options.machines); });
  } catch (const std::exception& error) {
    std::cerr << "rorizar-devserver: " << error.what() << "\n";
    return 1;
  }

  Service service(options, *db);
  httplib::Server server;
  const int threads = ThreadsFor(options);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // The library's own defaults close a connection after five requests, so a client that keeps
  // asking reconnects all the time; a keep-alive connection lasts for as many requests as it
  // sends, and is let go after a few idle seconds so that its thread serves someone else.
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(3);
  // The library's default also sets SO_REUSEPORT, which lets a second server bind the same port
  // and take a share of the first one's requests; address reuse alone still allows a quick
  // restart.
  socket_t listening = INVALID_SOCKET;
  server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  // Replies go out as a header write and a body write; without this, Nagle's algorithm holds the
  // body back until the client's delayed acknowledgement, some 40 ms per small reply.
  server.set_tcp_nodelay(true);
  InstallServerHooks(server, service);
  Router router(server, service);
  // The library tries a request's path against each route's regular expression in the order
  // the routes were added, so the ones the client asks for most come first; no two routes match
  // the same path, so the order changes nothing else.
  AddAccountEndpoints(router);
  AddCatalogueEndpoints(router);
  AddSignInEndpoints(router);
  AddPurchaseEndpoints(router);
  AddCardEndpoints(router);
  AddAdminEndpoints(router);
  AddTileEndpoints(router);

  const std::string& host = options.listenAddress;
  if (host == "0.0.0.0" || host == "::") {
    // The server hands out absolute addresses (pictures, the card form), which must name the
    // one address the phone reaches it by.
    std::cerr << "rorizar-devserver: --listen takes the address a phone will use (for example "
                 "192.168.1.20), not every address at once\n";
    return 2;
  }

  if (const auto web = AddWebAppEndpoints(server, router, options); !web.empty()) {
    std::cerr << "rorizar-devserver: " << web << "\n";
    return 1;
  }

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(host);
    if (port <= 0) port = -1;
  } else if (!server.bind_to_port(host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "rorizar-devserver: cannot listen on " << host << ":" << options.port << "\n";
    return 1;
  }
  // The library listens with a backlog of five, so a burst of new connections beyond it waits a
  // second for the kernel's retry; listening again on the bound socket raises it.
  if (listening != INVALID_SOCKET && ::listen(listening, kBacklog) != 0) {
    LogLine(std::string("cannot raise the listen backlog: ") + std::strerror(errno));
  }
  service.baseAddress = "http://" + HostInAddress(host) + ":" + std::to_string(port);
  if (host != "127.0.0.1" && host != "::1") {
    LogLine("listening beyond this machine on " + host + ": anyone on that network can reach it");
  }

  std::atomic<bool> listenEnded{false};
  std::thread stopper([&server, &listenEnded, stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    LogLine(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    // A stop asked for before the server has begun to listen finds nothing to stop, and the
    // server would then run on: ask again until it has ended.
    while (!listenEnded.load()) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  // Logged before the listening line, so whoever waits for that line finds the token written.
  LogLine("database " + options.dbPath + (options.fixedCode ? "; SMS codes are fixed" : ""));
  if (madeAdminToken) {
    LogLine("admin token " + options.adminToken + " (the Admin-Token header of /admin/ requests)");
  }
  std::printf("rorizar-devserver listening on %s:%d\n", HostInAddress(host).c_str(), port);
  std::fflush(stdout);

  const bool served = server.listen_after_bind();
  listenEnded = true;
  if (!served) {
    // The stopper still waits for a signal; send it one so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  return served ? 0 : 1;
}
