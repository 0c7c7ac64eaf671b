#pragma once
// Headless Chromium driven through ChromeDriver's WebDriver interface (JSON over HTTP on a
// loopback port): the browser of the end-to-end tests. Found on PATH or through QD_CHROMIUM and
// QD_CHROMEDRIVER; without them the tests skip.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/LoopbackPeer.h"
#include "webserver/WebTestSupport.h"

namespace webtest {

// The program named by the environment variable, else the first of `names` on PATH; empty when
// there is none.
inline std::string FindProgram(const char* variable, std::initializer_list<const char*> names) {
  if (const char* v = std::getenv(variable); v && *v) return ::access(v, X_OK) == 0 ? v : "";
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (const char* name : names) {
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::string file = (dir.empty() ? "." : dir) + "/" + name;
      if (::access(file.c_str(), X_OK) == 0) return file;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return {};
}

// Browser tests: Chromium and ChromeDriver found, or the test skipped with the reason.
class BrowserFixture : public ::testing::Test {
protected:
  void SetUp() override {
    chromium_ = FindProgram("QD_CHROMIUM", {"chromium", "chromium-browser", "google-chrome"});
    driver_ = FindProgram("QD_CHROMEDRIVER", {"chromedriver"});
    if (chromium_.empty() || driver_.empty())
      GTEST_SKIP() << "no chromium or chromedriver (packages chromium, chromium-driver): browser "
                      "tests skipped";
  }
  std::string chromium_, driver_;
};

class Browser {
public:
  // Starts ChromeDriver and a headless Chromium session with a fresh profile in `profileDir`.
  Browser(const std::string& chromium, const std::string& chromedriver,
          const std::string& profileDir) {
    port_ = loopback::FreePort();
    driver_ = std::make_unique<Child>(
        std::vector<std::string>{chromedriver, "--port=" + std::to_string(port_),
                                 "--allowed-ips=127.0.0.1"},
        std::vector<std::string>{}, true);
    if (!loopback::WaitFor(
            [&] {
              return Call("GET", "/status").value("value").toObject().value("ready").toBool();
            },
            20.0)) {
      error_ = "chromedriver did not come up";
      return;
    }
    QJsonArray args{"--headless",
                    "--disable-gpu",
                    "--no-first-run",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--disable-quic",
                    "--window-size=1024,768",
                    QString::fromStdString("--user-data-dir=" + profileDir)};
    // Chromium does not start as root inside its sandbox; users are not root.
    if (::geteuid() == 0) args.append("--no-sandbox");
    QJsonObject options{{"binary", QString::fromStdString(chromium)}, {"args", args}};
    QJsonObject caps{{"capabilities",
                      QJsonObject{{"alwaysMatch", QJsonObject{{"browserName", "chrome"},
                                                              {"goog:chromeOptions", options}}}}}};
    QJsonObject reply = Call("POST", "/session", caps);
    session_ = reply.value("value").toObject().value("sessionId").toString().toStdString();
    if (session_.empty()) {
      error_ = "no browser session: " +
               QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
      return;
    }
    Call("POST", S("/timeouts"),
         QJsonObject{{"pageLoad", 30000}, {"script", 30000}, {"implicit", 0}});
  }
  ~Browser() {
    if (!session_.empty()) Call("DELETE", S(""));
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Loads the address and waits until the page has loaded.
  void Open(const std::string& url) {
    Call("POST", S("/url"), QJsonObject{{"url", QString::fromStdString(url)}});
  }
  std::string Url() { return Value("GET", S("/url")).toString().toStdString(); }
  std::string Source() { return Value("GET", S("/source")).toString().toStdString(); }
  // The element the CSS selector finds first; empty when there is none.
  std::string Find(const std::string& css) {
    QJsonObject e =
        Value("POST", S("/element"),
              QJsonObject{{"using", "css selector"}, {"value", QString::fromStdString(css)}})
            .toObject();
    // The reference is the object's one member (its key is WebDriver's element identifier).
    return e.size() == 1 ? e.begin().value().toString().toStdString() : std::string();
  }
  // A user's click: the browser follows a link or submits a form as its own.
  void Click(const std::string& element) {
    Call("POST", S("/element/" + element + "/click"), QJsonObject{});
  }
  void Clear(const std::string& element) {
    Call("POST", S("/element/" + element + "/clear"), QJsonObject{});
  }
  void Type(const std::string& element, const std::string& text) {
    Call("POST", S("/element/" + element + "/value"),
         QJsonObject{{"text", QString::fromStdString(text)}});
  }
  // Runs the script in the page; what it returns.
  QJsonValue Script(const std::string& js) {
    return Value("POST", S("/execute/sync"),
                 QJsonObject{{"script", QString::fromStdString(js)}, {"args", QJsonArray{}}});
  }

private:
  std::string S(const std::string& tail) const { return "/session/" + session_ + tail; }
  QJsonValue Value(const std::string& method, const std::string& path,
                   const QJsonObject& body = {}) {
    return Call(method, path, body).value("value");
  }
  QJsonObject Call(const std::string& method, const std::string& path,
                   const QJsonObject& body = {}) {
    std::string data =
        method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString() : "";
    std::string raw = method + " " + path +
                      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                      "\r\nConnection: close\r\n";
    if (method == "POST")
      raw += "Content-Type: application/json\r\nContent-Length: " + std::to_string(data.size()) +
             "\r\n";
    raw += "\r\n" + data;
    HttpReply r = SendRaw(port_, raw, 60.0);
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
  }

  uint16_t port_ = 0;
  std::unique_ptr<Child> driver_;
  std::string session_;
  std::string error_;
};

}  // namespace webtest
