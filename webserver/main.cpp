// quandrel-webserver: publishes the front panels of a running Quandrel program to browsers.
// The program connects to it over the web link's line protocol; browsers reach it over HTTP.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>

#include "weblink/WebLinkKey.h"
#include "weblink/WebLinkProtocol.h"
#include "webserver/HttpRequest.h"
#include "webserver/ProgramLink.h"
#include "webserver/WebServer.h"

namespace {

// Both ends of a socket pair: OnSignal writes to [1] and the notifier in main watches [0]. It is a
// global because a signal handler gets no argument through which it could be handed over.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where almost nothing in Qt or stdio may be called, so it only writes one
// byte with write(), which is async-signal-safe. The real shutdown work happens later, in the
// event loop, when the notifier sees the byte.
void OnSignal(int) {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// An empty XDG_CACHE_HOME counts as unset. With XDG_CACHE_HOME=/var/c the result is
// /var/c/quandrel/webserver; without it, .cache under the home folder takes the place of /var/c.
QString DefaultBaseDir() {
  QByteArray cache = qgetenv("XDG_CACHE_HOME");
  QString root = cache.isEmpty() ? QDir::homePath() + "/.cache" : QString::fromLocal8Bit(cache);
  return root + "/quandrel/webserver";
}

// Hands `code` back so that main can report and leave in one statement. The callers pass 2 for a
// bad command line and 1 for a failure while setting up.
int Fail(const QString& text, int code) {
  std::fprintf(stderr, "quandrel-webserver: %s\n", qPrintable(text));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("quandrel-webserver");

  QCommandLineParser cl;
  cl.setApplicationDescription(
      "Publishes the front panels of a running Quandrel program to web browsers.\n"
      "The program connects to the link port (on 127.0.0.1) when its panel's web publishing is\n"
      "on and proves it holds the key this server writes, readable by this user only, to\n"
      "~/.cache/quandrel/weblink-LINKPORT.key ($XDG_CACHE_HOME instead of ~/.cache when set).\n"
      "Browsers open http://ADDRESS:PORT/ (by that address, or localhost on this computer: a\n"
      "request naming another host is refused) and get the first panel, its elements'\n"
      "snapshots, and can click them and send their forms to the running circuit.");
  cl.addHelpOption();
  QCommandLineOption port("port", "HTTP port for the browsers (default 8080; 0 picks a free one).",
                          "port", "8080");
  QCommandLineOption address(
      "address",
      "Address the HTTP side listens on (default 127.0.0.1, this computer only). Another address "
      "(0.0.0.0 or :: for every interface) shows the panels, and lets anyone who reaches it "
      "operate them, on that network.",
      "address", "127.0.0.1");
  QCommandLineOption linkPort("link-port",
                              "Port the program connects to, on 127.0.0.1 only (default 31234; 0 "
                              "picks a free one).",
                              "port", QString::number(weblink::kWebLinkPort));
  QCommandLineOption baseDir("base-dir",
                             "Folder given to the program; it writes snapshots and copies into "
                             "its TempFiles folder, which is served as /TempFiles/ (default "
                             "~/.cache/quandrel/webserver).",
                             "folder");
  QCommandLineOption timeout(
      "answer-timeout",
      "Milliseconds to wait for each line of the program's answer before the "
      "browser gets 504 and the link is closed (default 10000).",
      "ms", "10000");
  QCommandLineOption writeTimeout(
      "write-timeout",
      "Milliseconds a browser may take no byte of its answer before its connection is closed "
      "(default 30000).",
      "ms", "30000");
  cl.addOptions({port, address, linkPort, baseDir, timeout, writeTimeout});
  // Ends the process itself for --help or an unknown option, so the code below only sees options
  // that parsed.
  cl.process(app);

  // The limit of 65535 is what makes the later casts to quint16 lossless. Defaults pass through
  // the same parsing as typed values.
  std::optional<int> httpPort = web::DecimalNumber(cl.value(port).toLatin1(), 65535);
  std::optional<int> programPort = web::DecimalNumber(cl.value(linkPort).toLatin1(), 65535);
  std::optional<int> answerMs = web::DecimalNumber(cl.value(timeout).toLatin1(), 3'600'000);
  std::optional<int> writeMs = web::DecimalNumber(cl.value(writeTimeout).toLatin1(), 3'600'000);
  QHostAddress listenAddress;
  if (!httpPort) return Fail("--port takes a number from 0 to 65535", 2);
  if (!programPort) return Fail("--link-port takes a number from 0 to 65535", 2);
  // Zero is refused here although the ports accept it: for a port it means "pick a free one", for
  // a time-out it would leave no time to wait.
  if (!answerMs || *answerMs == 0)
    return Fail("--answer-timeout takes milliseconds from 1 to 3600000", 2);
  if (!writeMs || *writeMs == 0)
    return Fail("--write-timeout takes milliseconds from 1 to 3600000", 2);
  // Only a numeric IPv4 or IPv6 address parses; a host name such as localhost ends here, as no
  // lookup is made.
  if (!listenAddress.setAddress(cl.value(address))) return Fail("--address takes an IP address", 2);
  if (!cl.positionalArguments().isEmpty())
    return Fail("unexpected argument " + cl.positionalArguments().first() + " (see --help)", 2);

  // Made absolute because the path is also given to the program, which may run in another working
  // directory and would resolve a relative one differently.
  QString base = QDir(cl.isSet(baseDir) ? cl.value(baseDir) : DefaultBaseDir()).absolutePath();
  QString tempFiles = base + "/TempFiles";
  // mkpath also succeeds when the folder is already there, so a restart reuses it.
  if (!QDir().mkpath(tempFiles)) return Fail("cannot make the folder " + tempFiles, 1);

  // One key per run: the same bytes go to the link and into the key file, and at exit they tell
  // whether that file is still this run's.
  QByteArray key = weblink::NewSecret();
  // The server keeps a reference to the link, so the link is declared first and thus destroyed
  // last.
  web::ProgramLink link(QFile::encodeName(base) + "/", *answerMs, key);
  web::WebServer server(link, tempFiles);
  server.SetWriteTimeout(*writeMs);
  QString error;
  // The link has to listen before the key file is written: the file's name contains the port, and
  // with --link-port 0 that port is known only once the socket is bound.
  if (!link.Listen(static_cast<quint16>(*programPort), &error))
    return Fail("cannot listen for the program on 127.0.0.1:" + cl.value(linkPort) + ": " + error,
                1);
  // Written before the first connection is served: the program reads it when asked to prove it.
  const std::string keyFile = weblink::KeyFilePath(link.Port());
  if (!weblink::WriteKeyFile(keyFile, key))
    return Fail("cannot write the link's key file " + QString::fromStdString(keyFile), 1);
  if (!server.Listen(listenAddress, static_cast<quint16>(*httpPort), &error))
    return Fail("cannot listen on " + cl.value(address) + ":" + cl.value(port) + ": " + error, 1);

  // The program is asked to stop its link before this server goes.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return Fail("no signal pipe", 1);
  // The pair must exist before the handlers are installed below, or an early signal would write to
  // descriptor -1 and be lost. A byte written before app.exec() waits in the socket until the
  // event loop runs.
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    // The byte is never read, so the socket stays readable; without this the notifier would fire
    // again on each turn of the loop.
    notifier.setEnabled(false);
    link.SendShutDown();
    app.quit();
  });
  // The empty braces zero the structure, so sa_flags holds no stray bits.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  QString shown = listenAddress.protocol() == QAbstractSocket::IPv6Protocol
                      ? "[" + listenAddress.toString() + "]"
                      : listenAddress.toString();
  // Prints the ports really bound rather than the options' values, which is how a caller that
  // passed 0 learns them.
  std::printf("quandrel-webserver: http://%s:%u/ program link 127.0.0.1:%u files %s\n",
              qPrintable(shown), server.Port(), link.Port(), qPrintable(tempFiles));
  // stdout is block-buffered when it goes to a pipe or file, so without the flush a process
  // waiting for this line would not see it yet.
  std::fflush(stdout);
  // Connected before app.exec(), and connections are handled only in the event loop, so the first
  // one is reported too.
  QObject::connect(&link, &web::ProgramLink::ProgramConnected, [] {
    std::printf("quandrel-webserver: program connected\n");
    std::fflush(stdout);
  });
  QObject::connect(&link, &web::ProgramLink::ProgramDisconnected, [] {
    std::printf("quandrel-webserver: program disconnected\n");
    std::fflush(stdout);
  });
  int code = app.exec();
  // Another server may have taken the port and written its own key since.
  if (weblink::ReadKeyFile(keyFile) == key) ::unlink(keyFile.c_str());
  // quit() makes exec() return 0, so a stop by one of the handled signals counts as a normal exit.
  return code;
}
