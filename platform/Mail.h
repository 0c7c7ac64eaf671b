#pragma once
// Sending one e-mail through an SMTP server (libcurl): plain-text body and file attachments,
// TLS when the server offers it, LOGIN authentication when a login name is given. Nothing of
// the account (least of all the password) is written to any log.
#include <atomic>
#include <string>
#include <vector>

namespace mail {

struct TSmtpAccount {
  std::string Host;  // name or address; empty: nothing is sent
  int Port = 25;
  std::string Login, Password;
  long TimeoutMs = 30000;  // connecting, and waiting for each answer of the server
  // Set by another thread: the send gives up as soon as it can (within about a second).
  const std::atomic<bool>* Cancel = nullptr;
};

// Texts are UTF-8; attachments are native paths.
struct TMailMessage {
  std::string FromName, FromAddress;
  std::vector<std::string> To;
  std::string Subject;
  std::vector<std::string> Body;  // lines
  std::vector<std::string> Attachments;
};

// The message as it goes over the wire (RFC 5322 with MIME): a plain-text part, then one
// base64 part per attachment that can be read. `boundary` separates the parts. Every line ends
// in CR LF, also where a body line holds a CR or LF of its own: no bare line end reaches the
// server, where it could end the data early.
std::string ComposeMessage(const TMailMessage& m, const std::string& boundary);

class TMailer {
public:
  virtual ~TMailer() = default;
  // Connects, sends, disconnects. False with `error` set when any of it fails.
  virtual bool Send(const TSmtpAccount& account, const TMailMessage& message,
                    std::string& error) = 0;
};

class TCurlMailer : public TMailer {
public:
  bool Send(const TSmtpAccount& account, const TMailMessage& message, std::string& error) override;
};

TMailer& Mailer();
// Installs `m` (null: back to libcurl); returns the previous one.
TMailer* SetMailer(TMailer* m);

}  // namespace mail
