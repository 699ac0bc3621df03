/*
 * Runs an HTTP server inside the test process, on its own thread and on a port the system picks. A
 * test scripts replies by path with answer() and reads what arrived through requests(). Both take
 * the mutex that the request handler takes, because the handler runs on the server's threads while
 * the test goes on.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vornel::test {

// A stand-in web service on 127.0.0.1 (account service, update feed, web
// API): answers each path with a scripted reply and records every request.
class LocalHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
    std::multimap<std::string, std::string> headers{};
  };
  struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::multimap<std::string, std::string> headers;
    std::string body;

    bool hasHeader(const std::string &name) const { return headers.count(name) > 0; }
    // The map compares case, so the name must be spelled as it was recorded. An absent header
    // reads as an empty string; hasHeader() tells the two apart.
    std::string header(const std::string &name) const {
      const auto it = headers.find(name);
      return it == headers.end() ? std::string() : it->second;
    }
  };

  LocalHttpServer() {
    const auto handle = [this](const httplib::Request &request, httplib::Response &response) {
      Reply reply;
      {
        // The lock ends before the delay below, so a slow reply holds up neither the test nor
        // other requests. The reply is copied out for that reason.
        std::lock_guard lock(mutex_);
        Request recorded{request.method, request.path, {}, {}, request.body};
        for (const auto &[name, value] : request.headers) recorded.headers.emplace(name, value);
        std::string query;
        for (const auto &[name, value] : request.params) query += (query.empty() ? "" : "&") + name + "=" + value;
        recorded.query = query;
        requests_.push_back(recorded);
        // Only the path is matched, not the method or query. A path without a script gets 404 and
        // an empty body.
        const auto it = replies_.find(request.path);
        reply = it == replies_.end() ? Reply{404, ""} : it->second;
      }
      if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
      response.status = reply.status;
      for (const auto &[name, value] : reply.headers) response.set_header(name, value);
      response.set_content(reply.body, "application/json");
    };
    server_.Post(".*", handle);
    server_.Delete(".*", handle);
    server_.Get(".*", handle);
    // Binding before the thread starts means that port_ is known once the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalHttpServer() {
    // This makes the listening call return; without it the join would never end.
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer(const std::string &path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<Request> requests_;
};

}  // namespace vornel::test
