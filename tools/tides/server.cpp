// cpp-httplib was chosen over Boost.Beast: the server answers a few GET routes from a thread
// pool, and cpp-httplib gives exactly that (parsing, keep-alive, read and write time-outs, a
// payload limit, a pluggable task queue) in a few calls, where Beast would have us write the
// accept loop, the connection state machine and every time-out on Asio ourselves.
#include "tools/tides/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "tools/tides/catalogue.h"
#include "tools/tides/routes.h"
#include "tools/tides/dates.h"

namespace zorval::tides {
namespace {

constexpr std::size_t kMaxHeaders = 64;      // header fields of a request
constexpr std::size_t kMaxPayload = 1024;    // bytes of a request body (a GET has none)
constexpr time_t kReadSeconds = 5, kWriteSeconds = 5, kKeepAliveSeconds = 5;
constexpr std::size_t kKeepAliveRequests = 1000;

// A fixed number of worker threads and a queue as long: when both are full, the accept loop
// waits, and further connections wait in the listening socket's backlog.
class BoundedPool : public httplib::TaskQueue {
 public:
  explicit BoundedPool(std::size_t workers) : capacity_(workers) {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> job) override {
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] { return jobs_.size() < capacity_ || stopping_; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  // Runs the jobs queued already, then ends the workers.
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    roomy_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        roomy_.notify_one();
      }
      job();
    }
  }
  const std::size_t capacity_;
  std::vector<std::thread> threads_;
  std::deque<std::function<void()>> jobs_;
  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  bool stopping_ = false;
};

std::int64_t localToday(long long now) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&t, &local);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void applyReply(const httplib::Request& req, httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.status == 304) return;
  // HEAD: cpp-httplib sends the headers and the length of this body, not the body.
  res.set_content(reply.body, reply.contentType);
  (void)req;
}

}  // namespace

std::pair<std::string, int> parseListen(const std::string& text) {
  const std::string bad = "--listen must be ADDR:PORT (127.0.0.1:8080, [::1]:8080), not \"" + text + "\"";
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') throw Failure(bad);
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) throw Failure(bad);
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || port.empty() || port.size() > 5) throw Failure(bad);
  int number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') throw Failure(bad);
    number = number * 10 + (c - '0');
  }
  if (number > 65535) throw Failure(bad);
  return {host, number};
}

int serve(const ServeOptions& options) {
  const auto [host, port] = parseListen(options.listen);
  Service service(options.catalogue);

  // The stop signals are taken by one thread of their own (every thread made from here on
  // inherits the mask), which stops the server; a write to a closed connection is an error
  // of that write, not the end of the process.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  std::atomic<bool> stopping{false};
  std::atomic<int> listening{-1};  // the listening socket, as cpp-httplib makes it
  server.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    // No Nagle delay: an answer is written in pieces (headers, then the body), and the second
    // piece would otherwise wait for the client's delayed acknowledgement (40 ms a request).
    // The connections taken from this socket inherit the option.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    listening = sock;
  });
  const std::size_t workers = static_cast<std::size_t>(std::max(1, options.connections));
  server.new_task_queue = [workers] { return new BoundedPool(workers); };
  server.set_read_timeout(kReadSeconds, 0);
  server.set_write_timeout(kWriteSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kKeepAliveRequests);
  server.set_payload_max_length(kMaxPayload);
  httplib::Headers defaults;
  for (const auto& [name, value] : securityHeaders()) defaults.emplace(name, value);
  server.set_default_headers(defaults);
  // More header fields than a request of these routes needs: refused before any routing.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.headers.size() <= kMaxHeaders) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 431;
    res.set_header("Connection", "close");
    res.set_content("{\"error\":\"more than " + std::to_string(kMaxHeaders) + " header fields\",\"status\":431}\n",
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Every method goes to the routes (HEAD with GET), after cpp-httplib has read a body within
  // the payload limit (a larger one is its 413).
  const auto handler = [&service, &stopping](const httplib::Request& req, httplib::Response& res) {
    Request request;
    request.method = req.method;
    request.target = req.target;
    request.ifNoneMatch = req.get_header_value("If-None-Match");
    request.ifModifiedSince = req.get_header_value("If-Modified-Since");
    request.nowUtcSeconds = static_cast<long long>(std::time(nullptr));
    request.today = localToday(request.nowUtcSeconds);
    applyReply(req, res, route(request, service));
    if (stopping) res.set_header("Connection", "close");
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library's own refusals (413, 414, 400 for a request it cannot read) as JSON too.
    if (res.body.empty()) {
      const char* message = res.status == 413   ? "the request body is longer than 1024 bytes"
                            : res.status == 414 ? "the request target is too long"
                            : res.status == 400 ? "the request cannot be read"
                                                : "the request cannot be answered";
      res.set_content("{\"error\":\"" + std::string(message) + "\",\"status\":" + std::to_string(res.status) + "}\n",
                      "application/json; charset=utf-8");
    }
  });

  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw Failure("cannot listen on " + options.listen);
  // The signal shuts the listening socket: cpp-httplib's accept loop ends, every connection
  // taken already is served to its end (the answers say "Connection: close" from then on, and
  // an idle one ends at its keep-alive time-out), and listen_after_bind returns.
  std::thread stopper([&, stops] {
    int signal = 0;
    sigwait(&stops, &signal);
    stopping = true;
    if (listening >= 0) ::shutdown(listening, SHUT_RDWR);
  });
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("serving http://%s:%d/\n", shown.c_str(), bound);
  std::fflush(stdout);
  const bool clean = server.listen_after_bind();
  if (!stopping) {
    // The accept loop ended on its own (the socket failed): end the stopper too.
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  return clean || stopping ? 0 : 2;
}

}  // namespace zorval::tides
