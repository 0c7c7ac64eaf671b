// The internet update against a local HTTPS server on loopback with a certificate made for the
// test: the listing, dates and size, a verified download that is started only on OK, and the
// failures that start nothing (wrong checksum, cut-off download, no server, plain HTTP).
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/HttpsFetch.h"
#include "app/ui/IUpdater.h"
#include "app/UpdateCheck.h"
#include "platform/Locale.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/LocaleScope.h"
#include "support/StateScope.h"

namespace fs = std::filesystem;

namespace {

// Serves the folder given as first argument over HTTPS on 127.0.0.1 (port written to stdout);
// a file whose name contains "kurz" is announced at twice its length and cut off.
const char* kServer = R"PY(
import http.server, ssl, sys, os, functools
root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if 'kurz' in self.path and not self.path.endswith('.sha256'):
            data = open(os.path.join(root, self.path.lstrip('/')), 'rb').read()
            self.send_response(200)
            self.send_header('Content-Length', str(2 * len(data)))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        return super().do_GET()
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(H, directory=root))
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)PY";

// Writes its script, certificate and key into the test's folder and runs Python on them as a child
// process for as long as the object lives. The constructor cannot return a failure, so each step
// feeds ok_, and a test asserts Ok() before it uses Url(), whose port is still 0 after a failed
// start.
class HttpsServer {
public:
  explicit HttpsServer(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder + "/www/UPDATE");
    cert_ = folder + "/cert.pem";
    key_ = folder + "/key.pem";
    // The certificate is self-signed, so the same file later serves as the client's CA file. It
    // names the IP address because Url() connects by address and the host check would otherwise
    // fail; -nodes leaves the key unencrypted, so that loading it asks for no passphrase.
    int rc = QProcess::execute(
        "openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
         QString::fromStdString(key_), "-out", QString::fromStdString(cert_)});
    ok_ = rc == 0;
    std::ofstream(folder + "/server.py") << kServer;
    // Keeps Python's error output out of standard output, whose first line is read as the port.
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start("/usr/bin/python3", {QString::fromStdString(folder + "/server.py"),
                                     QString::fromStdString(folder + "/www"),
                                     QString::fromStdString(cert_), QString::fromStdString(key_)});
    // The script prints its port only after the socket is bound and listening, so the first
    // readable output also means that connections are accepted. After a failed openssl the &&
    // chain skips both waits.
    ok_ = ok_ && proc_.waitForStarted(10000) && proc_.waitForReadyRead(20000);
    if (ok_) port_ = proc_.readLine().trimmed().toInt();
    // toInt gives 0 for text that is not a number, which counts as a failed start.
    ok_ = ok_ && port_ > 0;
  }
  ~HttpsServer() {
    // serve_forever does not return by itself, so the process is killed, then waited for before
    // its QProcess is destroyed.
    proc_.kill();
    proc_.waitForFinished(5000);
  }
  bool Ok() const { return ok_; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/UPDATE/"; }
  const std::string& Cert() const { return cert_; }
  // Binary mode keeps the bytes as given, so that sizes and checksums match what is served. An
  // existing file of that name is replaced.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/www/UPDATE/" + name, std::ios::binary) << bytes;
  }
  // Puts a file and its checksum file side by side. A non-empty sumOf is hashed in place of the
  // bytes, which gives a well-formed checksum that does not fit the file.
  void PutWithSum(const std::string& name, const std::string& bytes,
                  const std::string& sumOf = "") {
    Put(name, bytes);
    // Both conditions are the same, so begin and end come from the same string.
    std::vector<uint8_t> data(sumOf.empty() ? bytes.begin() : sumOf.begin(),
                              sumOf.empty() ? bytes.end() : sumOf.end());
    Put(name + ".sha256", Sha256Hex(data) + "  " + name + "\n");
  }

private:
  std::string folder_, cert_, key_;
  QProcess proc_;
  int port_ = 0;
  bool ok_ = false;
};

// The dialog's reactions are replaced by lambdas that write into this fixture, so no message box
// opens, no file is started and the test process does not quit. All dialogs of one test share
// these records, which is why a loop over several dialogs clears messages itself.
struct UpdateTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { TestApp(); }
  // A dialog on the server's folder, with every reaction recorded.
  std::unique_ptr<TIUpdater> Dialog(const HttpsServer& server, const std::string& name) {
    auto d = std::make_unique<TIUpdater>();
    d->Check.FolderUrl = server.Url();
    d->Check.CaFile = server.Cert();
    d->Check.UpdateFileName = name;
    d->Check.TempFolder = dir.Path() + "/tmp/";
    fs::create_directories(d->Check.TempFolder);
    d->ShowMessage = [this](const std::string&, const std::string& text) {
      messages.push_back(text);
    };
    // Reads answer at the moment of the question, so a test can change it between two clicks on
    // the same dialog.
    d->AskOkCancel = [this](const std::string&, const std::string& text) {
      questions.push_back(text);
      return answer;
    };
    d->StartFile = [this](const std::string& file) {
      started.push_back(file);
      return true;
    };
    d->CloseMainWindow = [this] { ++closed; };
    d->Quit = [this](int code) { quitCode = code; };
    return d;
  }
  std::vector<std::string> messages, questions, started;
  bool answer = true;
  // quitCode stays -1 until Quit is called.
  int closed = 0, quitCode = -1;
  StateScope state_;
  // Fixes the short date format, so that the expected "12.05.2026" does not depend on the
  // machine's locale. The other fields keep their defaults.
  LocaleScope locale_{[] {
    TLocaleInfo l;
    l.ShortDateFormat = "%d.%m.%Y";
    return l;
  }()};
};

}  // namespace

// The listing gives month, day and two-digit year: 03-05-26 is 5 March 2026. The name is found
// although its case differs, and the entry before it is passed over.
TEST(UpdateListing, DateSizeAndNameAsTheListingGivesThem) {
  std::vector<std::string> listing = {
      "12-17-26  09:12AM              1024 Andere.exe",
      "03-05-26  10:22PM              2560 quandrel40(update).EXE",
  };
  TLocalDate date;
  int32_t size = 0;
  ASSERT_TRUE(ParseUpdateListing(listing, "Quandrel40(Update).exe", date, size));
  EXPECT_EQ(date, (TLocalDate{2026, 3, 5}));
  EXPECT_EQ(size, 2560);
  EXPECT_FALSE(ParseUpdateListing(listing, "Fehlt.exe", date, size));
  EXPECT_EQ(size, 2560);  // kept
  // A month that is not a number is an error and throws, unlike a name that is not listed, which
  // returns false.
  EXPECT_THROW(ParseUpdateListing({"1x-05-26  10:22PM   2560 a.exe"}, "a.exe", date, size),
               std::invalid_argument);
  // Halves go to the even kilobyte.
  EXPECT_EQ(UpdateSizeText(2560), "2 kB");
  // 3584 bytes are 3.5 kB and go up to 4, while 2560 bytes, 2.5 kB, go down to 2. 1535 bytes lie
  // just below 1.5 kB and give 1.
  EXPECT_EQ(UpdateSizeText(3584), "4 kB");
  EXPECT_EQ(UpdateSizeText(1535), "1 kB");
}

TEST_F(UpdateTest, TheSearchComparesTheUpdatesDayWithTheProgramsTime) {
  HttpsServer server(dir.Path());
  ASSERT_TRUE(server.Ok());
  server.Put("listing.txt", "05-12-26  08:00AM              3584 Quandrel40(Update).exe\r\n");
  auto d = Dialog(server, "Quandrel40(Update).exe");
  // The program was changed later on the update's day: up to date.
  d->Check.ProgramDate = {2026, 5, 12, 14, 30, 0};
  d->B_SucheUpdatesClick();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(d->L_UpdateDatum->text(), "12.05.2026");
  EXPECT_EQ(d->L_UpdateSize->text(), "4 kB");
  EXPECT_EQ(d->L_Status->text(), "+++ aktuell +++");
  // The download stays possible even when the program is up to date; only UpdateAvailable() tells
  // the two cases apart.
  EXPECT_TRUE(d->B_Download->isEnabled());
  EXPECT_FALSE(d->UpdateAvailable());
  // A day older program: recommended.
  d->Check.ProgramDate = {2026, 5, 11, 23, 59, 0};
  // 23:59 on 11 May is one minute before the update's day begins, and that is enough for the
  // recommendation.
  d->B_SucheUpdatesClick();
  EXPECT_EQ(d->L_Status->text(), "Aktualisierung empfohlen!");
  EXPECT_TRUE(d->UpdateAvailable());
  // Another file name finds nothing.
  d->Check.UpdateFileName = "Anders.exe";
  // The same dialog has just shown a hit, so this also checks that a failed search clears the old
  // date and disables the download again.
  d->B_SucheUpdatesClick();
  EXPECT_EQ(d->L_UpdateDatum->text(), "???");
  EXPECT_FALSE(d->B_Download->isEnabled());
}

TEST_F(UpdateTest, AVerifiedDownloadStartsOnlyWhenTheUserAgrees) {
  HttpsServer server(dir.Path());
  ASSERT_TRUE(server.Ok());
  const std::string program(100000, 'x');
  server.PutWithSum("Quandrel40(Update).exe", program);
  auto d = Dialog(server, "Quandrel40(Update).exe");
  // No search runs in this test, so the size it would have found is set by hand.
  d->Check.UpdateSize = (int32_t)program.size();
  answer = false;
  d->B_DownloadClick();
  ASSERT_EQ(questions.size(), 1u) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(questions[0], "Programm beenden und Update starten?");
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(quitCode, -1);
  // The file stays in the temporary folder.
  EXPECT_EQ(fs::file_size(dir.Path() + "/tmp/Quandrel40(Update).exe"), program.size());
  EXPECT_TRUE(d->B_Download->isEnabled());
  EXPECT_FALSE(d->B_DownloadAbbruch->isEnabled());
  answer = true;
  // The second run downloads over the file that the refused first run left in the folder.
  d->B_DownloadClick();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], dir.Path() + "/tmp/Quandrel40(Update).exe");
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(quitCode, 18);
  EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateTest, AWrongChecksumACutOffDownloadOrNoServerStartNothing) {
  HttpsServer server(dir.Path());
  ASSERT_TRUE(server.Ok());
  server.PutWithSum("falsch.exe", "the real bytes", "other bytes");
  // All 5000 bytes arrive but 10000 are announced. The checksum fits the 5000 bytes, so only the
  // length can give the download away.
  server.PutWithSum("kurz.exe", std::string(5000, 'k'));
  server.Put("ohne.exe", "no checksum beside it");
  // The messages are Windows-1252 bytes. Their literals are split after the umlaut because a
  // following f or b is a hex digit and would be read as part of the escape.
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"falsch.exe",
                "Die Pr\xFC"
                "fsumme des Updates stimmt nicht"},
               {"kurz.exe",
                "Die \xDC"
                "bertragung des Updates wurde unterbrochen."},
               {"ohne.exe",
                "keine Pr\xFC"
                "fsumme"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    auto d = Dialog(server, c.name);
    d->B_DownloadClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Das Update wird nicht gestartet."), std::string::npos);
    // A rejected download must not remain in the temporary folder, where it could be started by
    // hand.
    EXPECT_FALSE(fs::exists(dir.Path() + "/tmp/" + c.name));
  }
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(started.empty());

  // No server on the port, and a plain-text address: the connection message, nothing found.
  for (std::string url :
       {std::string("https://127.0.0.1:1/UPDATE/"), std::string("http://127.0.0.1:1/")}) {
    SCOPED_TRACE(url);
    messages.clear();
    auto d = Dialog(server, "Quandrel40(Update).exe");
    d->Check.FolderUrl = url;
    d->B_SucheUpdatesClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Es kann keine Verbindung zum Server aufgebaut werden.");
    EXPECT_EQ(d->L_UpdateSize->text(), "???");
    EXPECT_FALSE(d->B_Download->isEnabled());
    // Called directly, since the button is disabled; it reports one more message, which makes two.
    d->B_DownloadClick();
    EXPECT_EQ(messages.size(), 2u);
  }
  // A certificate nobody vouches for is no connection either.
  messages.clear();
  auto d = Dialog(server, "falsch.exe");
  // This file exists but holds only the private key, so it offers no certificate that could
  // confirm the server's.
  d->Check.CaFile = dir.Path() + "/key.pem";
  d->B_SucheUpdatesClick();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(started.empty());
}
