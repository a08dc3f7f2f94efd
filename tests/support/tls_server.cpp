/*
 * Runs a loopback HTTPS server for tests on its own thread, with a freshly made certificate
 * authority and a server certificate that is trusted, issued by an unknown authority, or issued
 * for another name. Tests queue canned replies; each accepted connection takes the next one,
 * records the request's first line and answers, closes, or stalls. The mutex guards the reply
 * queue, the request lines, the connection count and the stop flag, and the destructor sets the
 * flag and joins the thread. RefusingPort gives a loopback port that refuses connections.
 */
#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvo_test {

namespace {

namespace fs = std::filesystem;

constexpr int kCertificateDays = 1;
constexpr int kIoTimeoutMs = 2000;        // one read or write of a connection
// A stalled connection also ends as soon as the server stops.
constexpr int kStallLimitMs = 10000;      // a stalled connection ends at the latest then
constexpr int kAcceptPollMs = 50;         // how often the accepting thread looks for the stop
// Caps how much of a request is read while looking for the end of its headers.
constexpr std::size_t kMaxRequestBytes = 8192;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct CtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Ctx = std::unique_ptr<SSL_CTX, CtxFree>;

Key NewKey() { return Key(EVP_EC_gen("P-256")); }

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (extension == nullptr) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for key with the common name; issued by issuer/issuerKey, or self-signed (an
// authority) when issuer is nullptr. names: the subject alternative names of a server.
Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, const char* names,
                     long serial) {
  Cert cert(X509_new());
  if (!cert || key == nullptr) return nullptr;
  X509* c = cert.get();
  // Version value 2 means an X.509 v3 certificate, which the extensions need.
  bool ok = X509_set_version(c, 2) == 1;
  ok = ok && ASN1_INTEGER_set(X509_get_serialNumber(c), serial) == 1;
  // Valid from an hour before now, so a client whose clock runs slightly behind still accepts it.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr;
  ok = ok && X509_gmtime_adj(X509_getm_notAfter(c), 60L * 60 * 24 * kCertificateDays) != nullptr;
  ok = ok && X509_set_pubkey(c, key) == 1;
  X509_NAME* name = X509_get_subject_name(c);
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1;
  // A self-signed authority is its own signer for the issuer name and key identifiers.
  X509* signer = issuer != nullptr ? issuer : c;
  ok = ok && X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1;
  ok = ok && AddExtension(c, signer, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    ok = ok && AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    ok = ok && AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && AddExtension(c, signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
    ok = ok && AddExtension(c, signer, NID_subject_alt_name, names);
  }
  // Signs with the issuer's key, or with the certificate's own key when self-signed.
  ok = ok && X509_sign(c, issuer != nullptr ? issuerKey : key, EVP_sha256()) > 0;
  return ok ? std::move(cert) : nullptr;
}

bool WritePem(X509* cert, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = PEM_write_X509(out, cert) == 1;
  return std::fclose(out) == 0 && written;
}

void SetTimeouts(int socket, int milliseconds) {
  // For example, 2500 ms becomes 2 seconds and 500000 microseconds.
  timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// A TCP socket bound to 127.0.0.1 on a port the system picks; -1 on failure.
int BindLoopback(int& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reports.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(s);
    return -1;
  }
  port = ntohs(address.sin_port);
  return s;
}

}  // namespace

// The throw-away authorities and certificates of one server, and its TLS context.
struct TlsServer::Pki {
  // Owns the keys, certificates and context, freed through the custom deleters when the server
  // goes.
  Key caKey;
  Cert ca;
  Key otherCaKey;
  Cert otherCa;
  Key serverKey;
  Cert server;
  Ctx ctx;
};

CannedReply HttpReply(int status, const std::string& body, const std::string& extraHeaders, bool withLength) {
  CannedReply reply;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (restrict) on "literal" + std::to_string(...).
  reply.bytes = "HTTP/1.1 ";
  reply.bytes += std::to_string(status);
  reply.bytes += " Canned\r\n";
  reply.bytes += extraHeaders;
  // Without Content-Length the body ends only where the connection closes.
  if (withLength) {
    reply.bytes += "Content-Length: ";
    reply.bytes += std::to_string(body.size());
    reply.bytes += "\r\n";
  }
  reply.bytes += "Connection: close\r\n\r\n" + body;
  return reply;
}

TlsServer::TlsServer(Certificate certificate) : pki_(std::make_unique<Pki>()) {
  // A client that gives up mid-reply must not end the test program with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  Pki& p = *pki_;
  p.caKey = NewKey();
  // Only this authority is written to caFile_, so a client trusting that file accepts the kTrusted
  // server alone.
  p.ca = MakeCertificate(p.caKey.get(), "Kelvo test authority", nullptr, nullptr, nullptr, 1);
  p.serverKey = NewKey();
  const char* loopbackNames = "IP:127.0.0.1,DNS:localhost";
  switch (certificate) {
    case Certificate::kTrusted:
      p.server = MakeCertificate(p.serverKey.get(), "localhost", p.ca.get(), p.caKey.get(), loopbackNames, 2);
      break;
    case Certificate::kUnknownCa:
      p.otherCaKey = NewKey();
      // A second authority that no client is given, so the server's chain cannot be anchored.
      p.otherCa = MakeCertificate(p.otherCaKey.get(), "Unknown test authority", nullptr, nullptr, nullptr, 3);
      p.server =
          MakeCertificate(p.serverKey.get(), "localhost", p.otherCa.get(), p.otherCaKey.get(), loopbackNames, 4);
      break;
    case Certificate::kOtherName:
      p.server = MakeCertificate(p.serverKey.get(), "other.example", p.ca.get(), p.caKey.get(), "DNS:other.example", 5);
      break;
  }
  // On any failure the constructor leaves error_ set and ready_ false, and no thread runs.
  if (!p.ca || !p.server) {
    error_ = "cannot make the certificates";
    return;
  }

  char pattern[] = "/tmp/kelvo-tls-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    error_ = "cannot make a folder for the authority's certificate";
    return;
  }
  folder_ = pattern;
  caFile_ = folder_ + "/ca.pem";
  if (!WritePem(p.ca.get(), caFile_)) {
    error_ = "cannot write the authority's certificate";
    return;
  }

  p.ctx = Ctx(SSL_CTX_new(TLS_server_method()));
  if (!p.ctx || SSL_CTX_use_certificate(p.ctx.get(), p.server.get()) != 1 ||
      SSL_CTX_use_PrivateKey(p.ctx.get(), p.serverKey.get()) != 1) {
    error_ = "cannot make the TLS context";
    return;
  }
  // Sends the unknown authority along in the chain, so the client fails for the untrusted root
  // rather than for a missing issuer.
  if (p.otherCa) SSL_CTX_add1_chain_cert(p.ctx.get(), p.otherCa.get());

  listener_ = BindLoopback(port_);
  if (listener_ < 0 || ::listen(listener_, kMaxConnections) != 0) {
    error_ = "cannot listen on 127.0.0.1";
    return;
  }
  // The thread starts last, after the listener and context it reads are in place.
  thread_ = std::thread([this] { Serve(); });
  ready_ = true;
}

TlsServer::~TlsServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that WaitForStop in the serving thread sees it and wakes.
    stop_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The listener is closed only after the thread that polls it has ended.
  if (listener_ >= 0) ::close(listener_);
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

void TlsServer::Queue(const CannedReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(reply);
}

std::string TlsServer::BaseUrl(const std::string& scheme) const {
  return LoopbackUrl(port_, scheme);
}

std::string TlsServer::LoopbackUrl(int port, const std::string& scheme) {
  std::string url = scheme;
  url += "://127.0.0.1:";
  url += std::to_string(port);
  return url;
}

std::vector<std::string> TlsServer::RequestLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestLines_;
}

int TlsServer::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

CannedReply TlsServer::NextReply() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++connections_;
  // An empty queue still counts the connection and answers status 500.
  if (replies_.empty()) return HttpReply(500, "no reply queued");
  CannedReply reply = replies_.front();
  replies_.pop_front();
  return reply;
}

bool TlsServer::WaitForStop(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_; });
}

void TlsServer::Serve() {
  // At most kMaxConnections connections are served; after that the thread ends and further clients
  // are never accepted.
  for (int served = 0; served < kMaxConnections;) {
    // A zero wait only checks the stop flag.
    if (WaitForStop(0)) return;
    pollfd waiting{listener_, POLLIN, 0};
    // Polls with a short timeout so the stop flag is looked at every kAcceptPollMs.
    if (::poll(&waiting, 1, kAcceptPollMs) <= 0) continue;
    const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    ++served;
    Handle(s);
    ::close(s);
  }
}

void TlsServer::Handle(int socket) {
  const CannedReply reply = NextReply();
  // kClose ends before any handshake; Serve then closes the socket, so the client sees the
  // connection drop.
  if (reply.kind == CannedReply::Kind::kClose) return;
  SetTimeouts(socket, kIoTimeoutMs);
  SSL* ssl = SSL_new(pki_->ctx.get());
  if (ssl == nullptr) return;
  SSL_set_fd(ssl, socket);
  if (SSL_accept(ssl) == 1) {
    std::string request;
    char buffer[1024];
    // Reads until the blank line that ends the headers, or until at least kMaxRequestBytes have
    // come.
    while (request.size() < kMaxRequestBytes && request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // A request without any line end records nothing.
    const std::size_t end = request.find("\r\n");
    if (end != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      requestLines_.push_back(request.substr(0, end));
    }
    if (reply.kind == CannedReply::Kind::kStall) {
      // Holds the connection open without answering until the server stops or kStallLimitMs
      // passes.
      WaitForStop(kStallLimitMs);
    } else {
      std::size_t sent = 0;
      while (sent < reply.bytes.size()) {
        // SSL_write may send less than asked, so the loop resumes from the bytes already sent.
        const int n = SSL_write(ssl, reply.bytes.data() + sent, static_cast<int>(reply.bytes.size() - sent));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      // Sends the TLS close notice before the socket is closed.
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  // OpenSSL's error queue is per thread, so clearing it keeps one connection's errors out of the
  // next.
  ERR_clear_error();
}

// The socket is bound but never listens, so a connection to port_ is refused while the object
// lives.
RefusingPort::RefusingPort() { socket_ = BindLoopback(port_); }

RefusingPort::~RefusingPort() {
  if (socket_ >= 0) ::close(socket_);
}

}  // namespace kelvo_test
