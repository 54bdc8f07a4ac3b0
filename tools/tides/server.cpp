// The HTTP transport of zorval-tides serve, on Boost.Beast (HTTP/1.1 parsing and writing) over
// Boost.Asio: one io_context run by a thread per processor, each connection a chain of
// asynchronous reads and writes on a strand of its own, the route called in between. Both are
// header-only and neither pulls in OpenSSL (a local server offers no TLS; that is the proxy's),
// so a run of the program that does not serve pays nothing for the server at start-up.
//
// What a client can hold, and for how long:
// - a connection waiting for a request holds no buffer and no thread (a wait for the socket to
//   be readable, a timer), and ends after the idle time; one sending a request slowly ends at
//   the read time from its first byte;
// - connections are taken up to the descriptors' limit; at that limit, while others wait in the
//   listening queue, a keep-alive connection gives its place up after its answer, or at once
//   when it is waiting for a request;
// - an answer is at most kMaxAnswerBytes (else a 413), and all the answers held for writing at
//   most ServeOptions::answerMemory (else a 503 and Retry-After): a client that does not read
//   holds memory only until its write time runs out;
// - a write ends when the client has taken nothing for the write time, or reads slower than a
//   least rate: the connection is then reset, so that the client sees a failure and not a
//   short body under a full Content-Length.
#include "tools/tides/server.h"
#include "tools/tides/readiness.h"

#include <linux/sockios.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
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
#include "tools/tides/web_assets.h"

namespace zorval::tides {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMaxHeaders = 64;               // header fields of a request
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;    // the request line and its header fields
constexpr std::size_t kMaxPayload = 1024;             // bytes of a request body (a GET has none)
constexpr std::size_t kMaxBuffered = kMaxHeaderBytes + kMaxPayload + 4096;  // read ahead of the parser
constexpr auto kReadTime = 5s;   // from a request's first byte to its last
constexpr auto kWriteTime = 5s;  // a write that the client takes nothing of
constexpr std::size_t kLeastRate = 64 * 1024;  // bytes a second a client reads an answer at, at least (after the write time)
constexpr auto kIdleTime = 5s;   // a keep-alive connection waiting for its next request
constexpr auto kLingerTime = 2s; // reading what a refused client still sends, before closing
constexpr auto kAcceptRetry = 100ms;  // after an accept that failed for want of descriptors
constexpr unsigned kKeepAliveRequests = 1000;  // requests on one connection
constexpr int kSpareDescriptors = 64;  // kept for the catalogue's files and the process's own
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

// "130 MiB"; "700 KiB" below a MiB.
std::string megabytes(std::size_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

// The counters of /metrics: requests by route and status, their time, open connections.
class Metrics {
 public:
  static constexpr std::array<double, 12> kBounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

  // The route a path is counted under: a fixed set, so that no client makes up new series.
  static std::string routeOf(std::string_view path) {
    static constexpr const char* kApi[] = {"/api/search", "/api/nearest", "/api/station", "/api/extremes", "/api/at",
                                           "/api/health", "/api/ready", "/metrics"};
    for (const char* known : kApi) {
      if (path == known) return known;
    }
    if (path.rfind("/calendar/", 0) == 0) return "/calendar";
    if (path.rfind("/graph/", 0) == 0) return "/graph";
    if (findWebAsset(path) != nullptr) return "page";
    return "other";
  }

  void count(const std::string& route, int status, double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{route, status}];
    std::size_t i = 0;
    while (i < kBounds.size() && seconds > kBounds[i]) ++i;
    ++buckets_[i];
    sum_ += seconds;
    ++total_;
  }

  std::atomic<long> open{0};        // connections taken and not ended
  std::atomic<unsigned long> reloads{0}, reloadFailures{0};  // of the catalogue, on SIGHUP
  std::atomic<std::size_t> held{0}; // bytes of answers held for writing

  std::string text(std::size_t rows) const {
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("# HELP zorval_http_requests_total Requests answered, by route and status.");
    line("# TYPE zorval_http_requests_total counter");
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, n] : requests_) {
      line("zorval_http_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"} " +
           std::to_string(n));
    }
    line("# HELP zorval_http_request_duration_seconds From a request read whole to its answer written.");
    line("# TYPE zorval_http_request_duration_seconds histogram");
    unsigned long long cumulative = 0;
    for (std::size_t i = 0; i <= kBounds.size(); ++i) {
      cumulative += buckets_[i];
      char bound[32];
      if (i < kBounds.size()) {
        std::snprintf(bound, sizeof bound, "%g", kBounds[i]);
      } else {
        std::snprintf(bound, sizeof bound, "+Inf");
      }
      line("zorval_http_request_duration_seconds_bucket{le=\"" + std::string(bound) + "\"} " + std::to_string(cumulative));
    }
    char sum[48];
    std::snprintf(sum, sizeof sum, "%.6f", sum_);
    line("zorval_http_request_duration_seconds_sum " + std::string(sum));
    line("zorval_http_request_duration_seconds_count " + std::to_string(total_));
    line("# HELP zorval_http_open_connections Connections open now.");
    line("# TYPE zorval_http_open_connections gauge");
    line("zorval_http_open_connections " + std::to_string(open.load()));
    line("# HELP zorval_http_held_answer_bytes Bytes of answers held until their clients read them.");
    line("# TYPE zorval_http_held_answer_bytes gauge");
    line("zorval_http_held_answer_bytes " + std::to_string(held.load()));
    line("# HELP zorval_catalogue_rows Rows of the catalogue held in memory, read at start or at the last reload.");
    line("# TYPE zorval_catalogue_rows gauge");
    line("zorval_catalogue_rows " + std::to_string(rows));
    line("# HELP zorval_catalogue_reloads_total Reloads of the catalogue on SIGHUP, by result.");
    line("# TYPE zorval_catalogue_reloads_total counter");
    line("zorval_catalogue_reloads_total{result=\"read\"} " + std::to_string(reloads.load()));
    line("zorval_catalogue_reloads_total{result=\"failed\"} " + std::to_string(reloadFailures.load()));
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  std::array<unsigned long long, kBounds.size() + 1> buckets_{};
  double sum_ = 0.0;
  unsigned long long total_ = 0;
};

class Connection;

// The listening socket and the connections taken from it: at most `limit` at once (the rest
// wait in the backlog), until a stop signal; then the backlog is taken until it is empty.
class Server {
 public:
  Server(asio::io_context& io, tcp::acceptor acceptor, Service& service, const ServeOptions& options,
         std::string listenHost, std::size_t limit)
      : io_(io), acceptor_(std::move(acceptor)), retry_(acceptor_.get_executor()), drainEnd_(acceptor_.get_executor()),
        signals_(acceptor_.get_executor(), SIGTERM), reloadSignal_(acceptor_.get_executor()), service_(service), allowHosts_(options.allowHosts),
        listenHost_(std::move(listenHost)), answerMemory_(options.answerMemory), limit_(limit) {}

  // Takes connections and waits for the stop signals.
  void start() {
    // SIGHUP reads the catalogue again, unless it was ignored at start (nohup): then it stays
    // so. Its handler is set here, before the line that says the server listens.
    struct sigaction hangup {};
    const bool reloads = ::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN;
    if (reloads) reloadSignal_.add(SIGHUP);
    // SIGINT stops it too, unless it was ignored at start (a job started in the background).
    struct sigaction interrupt {};
    if (::sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler != SIG_IGN) signals_.add(SIGINT);
    asio::post(acceptor_.get_executor(), [this, reloads] {
      signals_.async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
      });
      if (reloads) awaitReload();
      accept();
    });
  }
  bool stopping() const { return stopping_; }
  long open() const { return metrics_.open.load(); }
  bool failed() const { return failed_; }
  // Connections wait in the listening queue for a place.
  bool crowded() const { return crowded_; }
  Service& service() { return service_; }
  Metrics& metrics() { return metrics_; }
  std::size_t answerMemory() const { return answerMemory_; }
  bool hostAllowed(const std::string& host) const { return tides::hostAllowed(host, listenHost_, allowHosts_); }

  void enter(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.insert(connection);
  }
  // A connection has ended: room for the next one.
  void leave(Connection* connection);

 private:
  // On the acceptor's strand, as every member below.
  void accept();
  void take(tcp::socket socket);
  // At the limit: waits for a connection in the listening queue, then asks the keep-alive
  // connections waiting for a request to give their places up.
  void awaitRoom();
  // Whether a connection waits in the listening queue.
  bool queued() {
    pollfd listening{acceptor_.native_handle(), POLLIN, 0};
    return ::poll(&listening, 1, 0) == 1 && (listening.revents & POLLIN) != 0;
  }
  // Stops taking connections once the listening queue is empty; idle connections end now, the
  // others after the answer they are reading or writing (which says "Connection: close").
  void stop();
  void closeListening();
  // Each SIGHUP: the catalogue read again on a thread of the pool (not the acceptor's strand),
  // the one before kept when it cannot be read.
  void awaitReload() {
    reloadSignal_.async_wait([this](beast::error_code ec, int) {
      if (ec || stopping_) return;
      asio::post(io_, [this] {
        try {
          const std::size_t rows = service_.reload();
          ++metrics_.reloads;
          std::fprintf(stderr, "zorval-tides serve: the catalogue read again: %zu stations\n", rows);
        } catch (const std::exception& e) {
          ++metrics_.reloadFailures;
          std::fprintf(stderr, "zorval-tides serve: the catalogue cannot be read again (the one read before still answers): %s\n",
                       e.what());
        }
      });
      awaitReload();
    });
  }
  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_, drainEnd_;
  asio::signal_set signals_, reloadSignal_;
  Service& service_;
  Metrics metrics_;
  const std::vector<std::string> allowHosts_;
  const std::string listenHost_;
  const std::size_t answerMemory_;
  const std::size_t limit_;
  std::size_t open_ = 0;    // connections taken and not ended
  bool accepting_ = false;  // an accept is pending (or a retry, or a wait for room)
  bool waitingRoom_ = false;  // the wait for room is the one pending
  bool listening_ = true;
  std::atomic<bool> stopping_{false}, failed_{false}, crowded_{false};
  std::mutex mutex_;  // guards connections_, which any connection's thread changes
  std::unordered_set<Connection*> connections_;
};

// One connection: a request read (its first byte awaited with the idle time, the rest with the
// read time), routed, answered, and again while it keeps alive.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server)
      : stream_(std::move(socket)), idleTimer_(stream_.get_executor()), server_(server), buffer_(kMaxBuffered),
        writeTimer_(stream_.get_executor()) {
    server_.enter(this);
  }
  ~Connection() {
    releaseAnswer();
    server_.leave(this);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start() { awaitRequest(); }
  // From any thread: ends the connection if it is waiting for a request after an answer (a
  // connection that has sent nothing yet is left its idle time, unless `fresh` too).
  void endIfIdle(bool fresh) {
    asio::post(stream_.get_executor(), [self = weak_from_this(), fresh] {
      if (const auto connection = self.lock();
          connection && connection->idle_ && (fresh || connection->answered_ > 0) && !connection->waiting()) {
        beast::error_code ignored;
        connection->stream_.socket().cancel(ignored);
      }
    });
  }

 private:
  // The next request: what is buffered already (a pipelined request), else its first bytes,
  // waited for with no buffer held.
  void awaitRequest() {
    if (buffer_.size() > 0) return readRequest();
    if (server_.stopping() && answered_ > 0 && !waiting()) return;
    if (server_.crowded() && answered_ > 0 && !waiting()) return;  // others wait for the place
    buffer_.shrink_to_fit();
    idle_ = true;
    idleTimer_.expires_after(server_.stopping() ? kReadTime : kIdleTime);
    idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->idle_) {
        beast::error_code ignored;
        self->stream_.socket().cancel(ignored);
      }
    });
    stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      self->idle_ = false;
      self->idleTimer_.cancel();
      if (ec) return;  // closed, idle too long, or giving its place up
      self->readRequest();
    });
  }

  // Whether a request's first bytes are waiting to be read.
  bool waiting() {
    beast::error_code ec;
    return stream_.socket().available(ec) > 0 && !ec;
  }

  void readRequest() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxPayload);
    stream_.expires_after(kReadTime);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onRequest(ec);
    });
  }

  void onRequest(beast::error_code ec) {
    started_ = Clock::now();
    route_ = "other";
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

    const http::request<http::string_body> message = parser_->release();
    parser_.reset();
    const bool head = message.method() == http::verb::head;
    if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > kMaxHeaders) {
      return answer(refusal(431, "more than " + std::to_string(kMaxHeaders) + " header fields"), head, false);
    }
    ++answered_;
    const bool keep = message.keep_alive() && answered_ < kKeepAliveRequests && !server_.stopping() && !server_.crowded();
    const bool http10 = message.version() == 10;
    const std::string_view target = message.target();
    const std::string_view path = target.substr(0, target.find('?'));
    route_ = Metrics::routeOf(path);
    const auto host = message.find(http::field::host);
    if (host == message.end() && !http10) {
      return answer(refusal(400, "an HTTP/1.1 request names its Host"), head, false);
    }
    if (host != message.end() && !server_.hostAllowed(std::string(host->value()))) {
      // Printable ASCII of the name only: it is the client's text.
      std::string shown;
      for (char c : host->value().substr(0, 100)) shown += c > ' ' && c < 0x7f && c != '"' && c != '\\' ? c : '?';
      return answer(refusal(421, "the Host \\\"" + shown + "\\\" is not a name of this server; a proxy's name is given with --allow-host"),
                    head, keep, http10);
    }
    Reply reply;
    reply.status = 0;
    try {
      if (message.method() == http::verb::get || head) reply = transportReply(path, target.size() > path.size());
      if (reply.status == 0 && server_.metrics().held.load() >= server_.answerMemory()) {
        reply = fullRefusal();  // no answer is made that could not be held
      }
      if (reply.status == 0) {
        Request request;
        request.method = std::string(message.method_string());
        request.target = std::string(target);
        request.ifNoneMatch = std::string(message[http::field::if_none_match]);
        request.ifModifiedSince = std::string(message[http::field::if_modified_since]);
        request.nowUtcSeconds = static_cast<long long>(std::time(nullptr));
        request.today = localToday(request.nowUtcSeconds);
        server_.service().beginRequest();
        reply = route(request, server_.service());
      }
    } catch (const std::exception&) {  // route never throws but for want of memory
      reply = refusal(500, "the request cannot be answered");
    }
    answer(std::move(reply), head, keep, http10);
  }

  Reply fullRefusal() {
    Reply reply = refusal(503, "the server holds " + megabytes(server_.answerMemory()) +
                                   " of answers its clients have not read yet; try again in a few seconds");
    reply.headers.emplace_back("Retry-After", "5");
    return reply;
  }

  // The server's own routes: alive, ready (a catalogue open and not stopping), and the metrics;
  // status 0 for the others.
  Reply transportReply(std::string_view path, bool query) {
    Reply reply;
    reply.status = 0;
    if (query && (path == "/api/health" || path == "/api/ready" || path == "/metrics")) {
      reply = refusal(400, std::string(path) + " takes no parameters");
    } else if (path == "/api/health") {
      reply = {200, kJson, "{\"status\":\"alive\"}\n", {{"Cache-Control", "no-store"}}};
    } else if (path == "/api/ready") {
      if (server_.stopping()) {
        reply = {503, kJson, "{\"status\":\"stopping\"}\n", {{"Cache-Control", "no-store"}}};
      } else {
        reply = {200, kJson, "{\"status\":\"ready\"}\n", {{"Cache-Control", "no-store"}}};
      }
    } else if (path == "/metrics") {
      reply = {200, "text/plain; version=0.0.4; charset=utf-8", server_.metrics().text(server_.service().rows()),
               {{"Cache-Control", "no-store"}}};
    }
    return reply;
  }

  // Writes the reply (headers only for HEAD and a 304), then reads the next request or closes.
  void answer(Reply reply, bool head, bool keep, bool http10 = false) {
    Metrics& metrics = server_.metrics();
    const std::size_t most = std::min(kMaxAnswerBytes, server_.answerMemory());
    if (reply.body.size() > most) {
      reply = refusal(413, "the answer would be " + megabytes(reply.body.size()) + ", more than the " + megabytes(most) +
                               " an answer holds; ask for fewer days or a longer interval");
    }
    const std::size_t size = head ? 0 : reply.body.size();
    if (metrics.held.fetch_add(size) + size > server_.answerMemory()) {
      metrics.held.fetch_sub(size);
      reply = fullRefusal();
      held_ = head ? 0 : reply.body.size();
      metrics.held.fetch_add(held_);
    } else {
      held_ = size;
    }
    status_ = reply.status;
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    response_.set(http::field::date, httpDate(static_cast<long long>(std::time(nullptr))));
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
    keep_ = keep;
    // Until the answer is written, a close resets the connection (a timed-out write closes it):
    // the client sees a failure, never an orderly end after a part of the body.
    beast::error_code ignored;
    stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    writeBy_ = Clock::now() + kWriteTime +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(held_) / kLeastRate));
    serializer_.emplace(response_);
    sent_ = taken_ = 0;
    lastTaken_ = Clock::now();
    stream_.expires_never();  // the watch below ends the write instead
    watchWrite();
    writeSome();
  }

  void writeSome() {
    http::async_write_some(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (ec) return;  // the client went, or the watch ended the write: the connection is reset
      self->sent_ += n;
      if (!self->serializer_->is_done()) return self->writeSome();
      self->writeTimer_.cancel();
      self->written();
    });
  }

  // Once a second while writing: what the client has taken (what was handed to the kernel less
  // what the kernel still holds unsent); a write that the client takes nothing of for the write
  // time, or that runs past writeBy_, ends with a reset.
  void watchWrite() {
    writeTimer_.expires_after(1s);
    writeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || !self->serializer_) return;
      int unsent = 0;
      if (::ioctl(self->stream_.socket().native_handle(), SIOCOUTQ, &unsent) != 0) unsent = 0;
      const std::size_t taken = self->sent_ - std::min<std::size_t>(self->sent_, static_cast<std::size_t>(std::max(unsent, 0)));
      const auto now = Clock::now();
      if (taken > self->taken_) {
        self->taken_ = taken;
        self->lastTaken_ = now;
      }
      if (now - self->lastTaken_ >= kWriteTime || now >= self->writeBy_) {
        beast::error_code ignored;
        self->stream_.socket().close(ignored);  // the linger set above: a reset
        return;
      }
      self->watchWrite();
    });
  }

  void written() {
    serializer_.reset();
    response_ = {};
    releaseAnswer();
    server_.metrics().count(route_, status_, std::chrono::duration<double>(Clock::now() - started_).count());
    beast::error_code ignored;
    stream_.socket().set_option(asio::socket_base::linger(false, 0), ignored);
    if (keep_) return awaitRequest();
    linger();
  }

  void releaseAnswer() {
    server_.metrics().held.fetch_sub(held_);
    held_ = 0;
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
    stream_.async_read_some(buffer_.prepare(1024), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  beast::tcp_stream stream_;
  asio::steady_timer idleTimer_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  asio::steady_timer writeTimer_;
  Clock::time_point writeBy_, started_, lastTaken_;
  std::size_t sent_ = 0, taken_ = 0;  // bytes of the answer handed to the kernel, and taken by the client
  std::string route_;
  int status_ = 0;
  std::size_t held_ = 0;   // bytes of the answer being written, counted in the metrics' held
  unsigned answered_ = 0;  // requests answered on this connection
  bool idle_ = false;      // waiting for the first byte of a request
  bool keep_ = false;
};

void Server::accept() {
  if (!listening_) {
    accepting_ = false;
    return;
  }
  if (open_ >= limit_ && !stopping_) return awaitRoom();
  crowded_ = false;
  accepting_ = true;
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (!ec) take(std::move(socket));
    if (!listening_) {
      accepting_ = false;
      return;
    }
    if (stopping_ && !queued()) return closeListening();  // the queue is empty: the drain is done
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
      if (stopping_) return closeListening();
      // Out of descriptors: try again a little later rather than at once and in a loop.
      retry_.expires_after(kAcceptRetry);
      retry_.async_wait([this](beast::error_code) { accept(); });
      return;
    }
    if (ec && ec != asio::error::connection_aborted && ec != asio::error::operation_aborted) {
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

void Server::take(tcp::socket socket) {
  beast::error_code ignored;
  // No Nagle delay: the last piece of an answer would otherwise wait for the client's delayed
  // acknowledgement.
  socket.set_option(tcp::no_delay(true), ignored);
  ++open_;
  ++metrics_.open;
  std::make_shared<Connection>(std::move(socket), *this)->start();
}

void Server::awaitRoom() {
  accepting_ = true;
  waitingRoom_ = true;
  acceptor_.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
    if (ec == asio::error::operation_aborted) return;  // stop() took over
    waitingRoom_ = false;
    if (ec || !listening_) {
      accepting_ = false;
      return;
    }
    if (open_ < limit_ || stopping_) return accept();
    crowded_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* connection : connections_) connection->endIfIdle(false);
    accepting_ = false;  // leave() resumes
  });
}

void Server::leave(Connection* connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(connection);
  }
  asio::post(acceptor_.get_executor(), [this] {
    --open_;
    --metrics_.open;
    if (!accepting_ && listening_) {
      accept();
    } else if (!listening_ && open_ == 0) {
      drainEnd_.cancel();
    }
  });
}

void Server::stop() {
  if (stopping_.exchange(true)) return;
  beast::error_code ignored;
  retry_.cancel();
  signals_.cancel(ignored);
  reloadSignal_.cancel(ignored);
  tellStopping();
  // At most drainSeconds in all: then what is left is dropped.
  drainEnd_.expires_after(std::chrono::seconds(kDrainSeconds));
  drainEnd_.async_wait([this](beast::error_code ec) {
    if (!ec) io_.stop();
  });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* connection : connections_) connection->endIfIdle(true);
  }
  if (!queued()) {
    closeListening();
  } else if (waitingRoom_) {
    // The wait for room ends: the queue is taken (the limit no longer holds while stopping).
    waitingRoom_ = false;
    acceptor_.cancel(ignored);
    accept();
  } else if (!accepting_) {
    accept();
  }
}

void Server::closeListening() {
  listening_ = false;
  accepting_ = false;
  beast::error_code ignored;
  acceptor_.close(ignored);
  if (open_ == 0) drainEnd_.cancel();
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

// The connections the descriptors allow: the soft limit raised to the hard one first.
std::size_t descriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024 - kSpareDescriptors;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? std::max<rlim_t>(limit.rlim_cur, 1 << 20) : limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t usable = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
  return usable > 2 * kSpareDescriptors ? static_cast<std::size_t>(usable - kSpareDescriptors) : static_cast<std::size_t>(usable / 2);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

bool hostAllowed(const std::string& host, const std::string& listenHost, const std::vector<std::string>& allowHosts) {
  std::string name = host;
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 != name.size() && name[close + 1] != ':') return false;
    beast::error_code ec;
    asio::ip::make_address_v6(name.substr(1, close - 1), ec);
    return !ec;
  }
  if (const std::size_t colon = name.rfind(':'); colon != std::string::npos) {
    const std::string port = name.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    name.resize(colon);
  }
  name = lower(name);
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) return false;
  beast::error_code ec;
  asio::ip::make_address_v4(name, ec);
  if (!ec || name == "localhost" || name == lower(listenHost)) return true;
  for (const std::string& allowed : allowHosts) {
    std::string a = lower(allowed);
    if (!a.empty() && a.back() == '.') a.pop_back();
    if (name == a) return true;
  }
  return false;
}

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
  // Blocks of a MiB and more (an answer's text, its heights) mapped apart and given back when
  // freed: without a fixed threshold the allocator raises it after the first large answer, and
  // each thread's heap then keeps tens of MB of freed answers.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Service service(options.catalogue);
  service.prepareSearch();
  // A write to a closed connection is an error of that write, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);

  asio::io_context io;
  const std::size_t descriptors = descriptorLimit();
  const std::size_t limit = options.connections > 0 ? std::min<std::size_t>(static_cast<std::size_t>(options.connections), descriptors)
                                                    : descriptors;
  tcp::acceptor acceptor = listenOn(io, host, port, options.listen);
  const int bound = acceptor.local_endpoint().port();  // port 0: the one chosen
  Server server(io, std::move(acceptor), service, options, host, limit);
  server.start();

  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("serving http://%s:%d/\n", shown.c_str(), bound);
  std::fflush(stdout);
  tellReady("serving http://" + shown + ":" + std::to_string(bound) + "/");

  // A thread per processor runs the connections (the routes are work for a processor, not
  // waits), this one among them, until the last connection has ended after a stop.
  const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 256);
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
  const int status = server.failed() ? 2 : 0;
  if (server.open() > 0) {
    // The drain's time ran out: the connections left are dropped with the process, not torn
    // down one by one (their handlers would outlive the server they name).
    std::fflush(stdout);
    std::_Exit(status);
  }
  return status;
}

}  // namespace zorval::tides
