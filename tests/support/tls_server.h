// A loopback HTTPS server inside the test program, for the update check: 127.0.0.1 on an ephemeral
// port, one thread, a bounded number of connections, canned replies in order, every request line
// recorded. Its certificates come from a throw-away authority made when the server is made (so
// nothing expires and nothing is shipped), with the names 127.0.0.1 and localhost; on request
// the server shows a certificate of another, unknown authority or one for another name.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvo_test {

// What the server does with one connection.
struct CannedReply {
  enum class Kind {
    kRespond,  // answers the request with bytes
    kStall,    // reads the request and then says nothing until the server stops
    kClose,    // closes the connection as soon as it is accepted, before any TLS
  };
  Kind kind = Kind::kRespond;
  std::string bytes;  // the whole reply: status line, headers, body
};

// A reply with the status, the body and a Content-Length (withLength false: the body ends with
// the connection).
CannedReply HttpReply(int status, const std::string& body, const std::string& extraHeaders = "",
                      bool withLength = true);

class TlsServer {
 public:
  enum class Certificate {
    kTrusted,    // from the authority in CaFile(), for 127.0.0.1 and localhost
    kUnknownCa,  // the same names, from another authority that nobody trusts
    kOtherName,  // from the trusted authority, for another name only
  };
  static constexpr int kMaxConnections = 8;

  explicit TlsServer(Certificate certificate = Certificate::kTrusted);
  ~TlsServer();  // stops the server: a stalled connection ends, the thread is joined
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  // False (with the reason in Error()) when the certificates or the socket could not be made.
  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }

  // Queues the reply to the next connection; a connection without a queued reply gets a 500.
  void Queue(const CannedReply& reply);
  int Port() const { return port_; }
  std::string BaseUrl(const std::string& scheme = "https") const;
  static std::string LoopbackUrl(int port, const std::string& scheme = "https");
  // The PEM file of the trusted authority.
  const std::string& CaFile() const { return caFile_; }
  // The first line of every request received, in order.
  std::vector<std::string> RequestLines() const;
  int Connections() const;

 private:
  struct Pki;
  void Serve();
  void Handle(int socket);
  CannedReply NextReply();
  bool WaitForStop(int milliseconds);

  std::unique_ptr<Pki> pki_;
  bool ready_ = false;
  std::string error_;
  std::string folder_;
  std::string caFile_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  int connections_ = 0;
  std::deque<CannedReply> replies_;
  std::vector<std::string> requestLines_;
};

// A port on 127.0.0.1 that refuses every connection: bound while the object lives, never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace kelvo_test
