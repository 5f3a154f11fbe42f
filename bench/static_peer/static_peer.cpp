// The peer of the devserver's load benchmark: the same HTTP library serving fixed bytes from
// memory with nothing else to do (no session check, no database, no log), configured as the
// devserver is. What the devserver falls short of it is the cost of its own work per request.
//
//   static_peer PORT PATH=FILE [PATH=FILE ...]   (PORT 0: any free port, printed)
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: static_peer PORT PATH=FILE [PATH=FILE ...]\n";
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  httplib::Server server;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = std::max(32, 4 * cores);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(3);
  server.set_tcp_nodelay(true);
  socket_t listening = INVALID_SOCKET;
  server.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  for (int i = 2; i < argc; ++i) {
    const std::string pair = argv[i];
    const auto eq = pair.find('=');
    if (eq == std::string::npos || pair[0] != '/') {
      std::cerr << "static_peer: " << pair << " is not PATH=FILE\n";
      return 2;
    }
    std::ifstream in(pair.substr(eq + 1), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
      std::cerr << "static_peer: cannot read " << pair.substr(eq + 1) << "\n";
      return 2;
    }
    const std::string body = bytes.str();
    server.Get(pair.substr(0, eq), [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json; charset=utf-8");
    });
  }
  int port = std::atoi(argv[1]);
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "static_peer: cannot listen on 127.0.0.1:" << argv[1] << "\n";
    return 1;
  }
  if (listening != INVALID_SOCKET) ::listen(listening, 512);
  std::printf("static_peer listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
