// The HTTP transport of zorval-tides serve, on Boost.Beast (HTTP/1.1 parsing and writing) over
// Boost.Asio: one io_context run by a thread per processor, each connection a chain of
// asynchronous reads and writes on a strand of its own, the route called in between. Both are
// header-only and neither pulls in OpenSSL (a local server offers no TLS; that is the proxy's),
// so a run of the program that does not serve pays nothing for the server at start-up.
#include "tools/tides/server.h"

#include <signal.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue.h"
#include "forecast/dates.h"
#include "tools/tides/params.h"
#include "tools/tides/routes.h"

namespace zorval::tides {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kMaxHeaders = 64;               // header fields of a request
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;    // the request line and its header fields
constexpr std::size_t kMaxPayload = 1024;             // bytes of a request body (a GET has none)
constexpr std::size_t kMaxBuffered = kMaxHeaderBytes + kMaxPayload + 4096;  // read ahead of the parser
constexpr auto kReadTime = 5s;   // from a request's first byte to its last
constexpr auto kWriteTime = 5s;  // to write an answer
constexpr auto kIdleTime = 5s;   // a keep-alive connection waiting for its next request
constexpr auto kLingerTime = 2s; // reading what a refused client still sends, before closing
constexpr auto kAcceptRetry = 100ms;  // after an accept that failed for want of descriptors
constexpr unsigned kKeepAliveRequests = 1000;  // requests on one connection
const std::string kJson = "application/json; charset=utf-8";

std::int64_t localToday(long long now) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&t, &local);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// A refusal of the transport's own, in the routes' form.
Reply refusal(int status, const std::string& message) {
  Reply reply;
  reply.status = status;
  reply.contentType = kJson;
  reply.body = "{\"error\":\"" + message + "\",\"status\":" + std::to_string(status) + "}\n";
  return reply;
}

class Connection;

// The listening socket and the connections taken from it: at most `limit` at once (the rest
// wait in the backlog), until a stop signal.
class Server {
 public:
  Server(asio::io_context& io, tcp::acceptor acceptor, Service& service, std::size_t limit)
      : io_(io), acceptor_(std::move(acceptor)), retry_(acceptor_.get_executor()),
        signals_(acceptor_.get_executor(), SIGTERM, SIGINT), service_(service), limit_(limit) {}

  // Takes connections and waits for the stop signals.
  void start() {
    asio::post(acceptor_.get_executor(), [this] {
      signals_.async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
      });
      accept();
    });
  }
  bool stopping() const { return stopping_; }
  bool failed() const { return failed_; }
  Service& service() { return service_; }

  void enter(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.insert(connection);
  }
  // A connection has ended: room for the next one.
  void leave(Connection* connection);

 private:
  // On the acceptor's strand, as every member below.
  void accept();
  // Stops listening; idle connections end now, the others after the answer they are reading
  // or writing (which says "Connection: close").
  void stop();
  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  asio::signal_set signals_;
  Service& service_;
  const std::size_t limit_;
  std::size_t open_ = 0;    // connections taken and not ended
  bool accepting_ = false;  // an accept is pending (or a retry of one)
  std::atomic<bool> stopping_{false}, failed_{false};
  std::mutex mutex_;  // guards connections_, which any connection's thread changes
  std::unordered_set<Connection*> connections_;
};

// One connection: a request read (the first byte awaited with the idle time, the rest with the
// read time), routed, answered, and again while it keeps alive.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server), buffer_(kMaxBuffered) {
    server_.enter(this);
  }
  ~Connection() { server_.leave(this); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start() { awaitRequest(); }
  // From any thread: ends the connection if it is waiting for a request.
  void stopIfIdle() {
    asio::post(stream_.get_executor(), [self = weak_from_this()] {
      if (const auto connection = self.lock(); connection && connection->idle_ && !connection->waiting()) {
        connection->stream_.cancel();
      }
    });
  }

 private:
  // The next request: what is buffered already (a pipelined request), else its first bytes.
  void awaitRequest() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxPayload);
    if (buffer_.size() > 0) return readRequest();
    if (server_.stopping() && !waiting()) return;
    idle_ = true;
    stream_.expires_after(kIdleTime);
    stream_.async_read_some(buffer_.prepare(kMaxHeaderBytes), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->idle_ = false;
      if (ec) return;  // closed, idle too long, or the server stopping
      self->buffer_.commit(n);
      self->readRequest();
    });
  }

  // Whether a request's first bytes are waiting to be read.
  bool waiting() {
    beast::error_code ec;
    return stream_.socket().available(ec) > 0 && !ec;
  }

  void readRequest() {
    stream_.expires_after(kReadTime);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onRequest(ec);
    });
  }

  void onRequest(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      return answer(refusal(413, "the request body is longer than " + std::to_string(kMaxPayload) + " bytes"), false, false);
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      // A request line that does not end within the limit (the parser has no target yet) is a
      // target too long.
      if (parser_->get().target().empty()) {
        return answer(refusal(414, "the request target is longer than " + std::to_string(kMaxTarget) + " bytes"), false, false);
      }
      return answer(refusal(431, "the request header is longer than " + std::to_string(kMaxHeaderBytes) + " bytes"), false,
                    false);
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) return;  // the client went
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category()) {
      return answer(refusal(400, "the request cannot be read"), false, false);
    }
    if (ec) return;  // the connection failed, or the read took too long

    const http::request<http::string_body>& message = parser_->get();
    const bool head = message.method() == http::verb::head;
    if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > kMaxHeaders) {
      return answer(refusal(431, "more than " + std::to_string(kMaxHeaders) + " header fields"), head, false);
    }
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.ifNoneMatch = std::string(message[http::field::if_none_match]);
    request.ifModifiedSince = std::string(message[http::field::if_modified_since]);
    request.nowUtcSeconds = static_cast<long long>(std::time(nullptr));
    request.today = localToday(request.nowUtcSeconds);
    Reply reply;
    try {
      reply = route(request, server_.service());
    } catch (const std::exception&) {  // route never throws but for want of memory
      reply = refusal(500, "the request cannot be answered");
    }
    ++answered_;
    const bool keep = message.keep_alive() && answered_ < kKeepAliveRequests && !server_.stopping();
    const bool http10 = message.version() == 10;
    answer(std::move(reply), head, keep, http10);
  }

  // Writes the reply (headers only for HEAD and a 304), then reads the next request or closes.
  void answer(Reply reply, bool head, bool keep, bool http10 = false) {
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    for (const auto& [name, value] : securityHeaders()) response_.insert(name, value);
    for (const auto& [name, value] : reply.headers) response_.insert(name, value);
    if (reply.status != 304) {
      if (!reply.contentType.empty()) response_.set(http::field::content_type, reply.contentType);
      response_.set(http::field::content_length, std::to_string(reply.body.size()));
      if (!head) response_.body() = std::move(reply.body);
    }
    if (keep) {
      if (http10) response_.set(http::field::connection, "keep-alive");
      response_.set(http::field::keep_alive, "timeout=" + std::to_string(kIdleTime.count()) +
                                                 ", max=" + std::to_string(kKeepAliveRequests - answered_));
    } else {
      response_.set(http::field::connection, "close");
    }
    stream_.expires_after(kWriteTime);
    http::async_write(stream_, response_, [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (keep) return self->awaitRequest();
      self->linger();
    });
  }

  // Closes after an answer: the end of sending first, then what the client still sends is read
  // and dropped until it closes too (a close with unread bytes would reset the connection, and
  // the client could lose the answer before reading it).
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    drain();
  }
  void drain() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(kMaxHeaderBytes), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  unsigned answered_ = 0;  // requests answered on this connection
  bool idle_ = false;      // waiting for the first byte of a request
};

void Server::accept() {
  if (stopping_ || open_ >= limit_) {
    accepting_ = false;
    return;
  }
  accepting_ = true;
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      beast::error_code ignored;
      // No Nagle delay: the last piece of an answer would otherwise wait for the client's
      // delayed acknowledgement.
      socket.set_option(tcp::no_delay(true), ignored);
      ++open_;
      std::make_shared<Connection>(std::move(socket), *this)->start();
    }
    if (stopping_) {
      accepting_ = false;
      return;
    }
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
      // Out of descriptors: try again a little later rather than at once and in a loop.
      retry_.expires_after(kAcceptRetry);
      retry_.async_wait([this](beast::error_code) { accept(); });
      return;
    }
    if (ec && ec != asio::error::connection_aborted) {
      // The listening socket itself failed: end the server.
      std::fprintf(stderr, "zorval-tides serve: the listening socket failed: %s\n", ec.message().c_str());
      failed_ = true;
      accepting_ = false;
      stop();
      return;
    }
    accept();
  });
}

void Server::leave(Connection* connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(connection);
  }
  asio::post(acceptor_.get_executor(), [this] {
    --open_;
    if (!accepting_) accept();
  });
}

void Server::stop() {
  stopping_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
  signals_.cancel(ignored);
  std::lock_guard<std::mutex> lock(mutex_);
  for (Connection* connection : connections_) connection->stopIfIdle();
}

// The listening socket on host and port (0: any free one). Throws Failure.
tcp::acceptor listenOn(asio::io_context& io, const std::string& host, int port, const std::string& listen) {
  beast::error_code ec;
  tcp::resolver resolver(io);
  const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) throw Failure("cannot listen on " + listen + ": " + ec.message());
  for (const auto& entry : endpoints) {
    tcp::acceptor acceptor(asio::make_strand(io));  // its handlers, the timer and the signals: one at a time
    acceptor.open(entry.endpoint().protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(entry.endpoint(), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) return acceptor;
  }
  throw Failure("cannot listen on " + listen + ": " + ec.message());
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
  // A write to a closed connection is an error of that write, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);

  asio::io_context io;
  const std::size_t limit = static_cast<std::size_t>(std::max(1, options.connections));
  tcp::acceptor acceptor = listenOn(io, host, port, options.listen);
  const int bound = acceptor.local_endpoint().port();  // port 0: the one chosen
  Server server(io, std::move(acceptor), service, limit);
  server.start();

  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("serving http://%s:%d/\n", shown.c_str(), bound);
  std::fflush(stdout);

  // A thread per processor runs the connections (the routes are work for a processor, not
  // waits), this one among them, until the last connection has ended after a stop.
  const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, limit);
  const auto run = [&io] {
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {  // a handler that failed for want of memory
        std::fprintf(stderr, "zorval-tides serve: %s\n", e.what());
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back(run);
  run();
  for (std::thread& t : threads) t.join();
  return server.failed() ? 2 : 0;
}

}  // namespace zorval::tides
