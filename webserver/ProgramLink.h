#pragma once
// The program's side of the web server: the program connects to this listening socket as a
// client and then answers the line requests written to it, one conversation at a time. Browser
// requests queue their conversations here; each ends in a result handed to its callback on the
// event loop's thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <functional>

namespace web {

// One request of a conversation.
struct LinkStep {
  enum Kind {
    Name,    // "Name?", the base folder; the caption and the old client number come back;
             // then the new client number
    Action,  // "Action!", the query, the code
    Page,    // "FPL=" panel, the element's web name or an empty line; a count and the lines
             // come back; then one acknowledging line
  } kind;
  int number = 0;   // Name: the client number; Action: the code; Page: the panel
  QByteArray text;  // Action: the query as the browser sent it; Page: the web name
};

struct LinkResult {
  // 0 when the conversation went through; else the HTTP status that tells the browser why:
  // 400 a line break in a text to send, 503 no program connected or too many waiting, 504 the
  // program did not answer in time, 502 its answer did not follow the protocol or it went away
  // in the middle.
  int error = 0;
  QList<QByteArray> lines;  // the lines of the last page asked for
  bool pageSent = false;    // a page was asked for and its lines arrived
};

class ProgramLink : public QObject {
  Q_OBJECT
public:
  // `baseDir`: the folder sent with "Name?" (the program writes into its "TempFiles"); with a
  // trailing separator. `answerTimeoutMs`: the longest wait for any one answer line. `key`: what
  // a connection proves it holds before it is taken as the program (the file it is in is the
  // caller's).
  ProgramLink(QByteArray baseDir, int answerTimeoutMs, QByteArray key, QObject* parent = nullptr);
  ~ProgramLink() override;

  // Listens on the loopback interface only: the program runs on this computer.
  bool Listen(quint16 port, QString* error);
  quint16 Port() const { return server_.serverPort(); }
  bool Connected() const;
  // The caption the program gave with its last "Name?" answer.
  QByteArray Caption() const { return caption_; }

  using Done = std::function<void(const LinkResult&)>;
  // Queues a conversation; `done` runs once when it has ended (at once when no program is
  // connected). A "Name" step is left out when the program already serves that client.
  void Run(QList<LinkStep> steps, Done done);
  // Asks the program to stop its link (it connects again when it starts the link again) and
  // closes the connection once that is written.
  void SendShutDown();

  // Lines longer than this, and pages with more lines or bytes, end the connection.
  static constexpr qsizetype kMaxLine = 1 << 20;
  static constexpr int kMaxPageLines = 1'000'000;
  static constexpr qsizetype kMaxPageBytes = 64 << 20;
  static constexpr size_t kMaxWaiting = 64;
  // Connections still to prove the key; more are closed at once.
  static constexpr int kMaxOpening = 8;

signals:
  void ProgramConnected();
  void ProgramDisconnected();

private:
  struct Job {
    QList<LinkStep> steps;
    Done done;
    LinkResult result;
    int step = 0;
  };
  enum class Expect { Nothing, Caption, OldClient, Count, PageLine };

  void OnNewConnection();
  // A line of a connection that has not proved the key yet.
  void OpeningLine(QTcpSocket* s, const QByteArray& line);
  void Adopt(QTcpSocket* s);
  void OnReadyRead();
  void OnDisconnected(QTcpSocket* s);
  void OnTimeout();
  void StartNext();
  void Advance();
  void Feed(const QByteArray& line);
  void WriteLine(const QByteArray& line);
  void Finish(int error);
  void Drop(int error);

  struct Opening {
    QByteArray challenge;  // ours, that its proof answers
    QByteArray buffer;
  };
  QHash<QTcpSocket*, Opening> opening_;
  QByteArray key_;
  QByteArray baseDir_;
  int timeoutMs_;
  QTcpServer server_;
  QPointer<QTcpSocket> socket_;
  QByteArray buffer_;
  QTimer timer_;
  std::deque<Job> jobs_;  // the front one is running while `running_`
  bool running_ = false;
  Expect expect_ = Expect::Nothing;
  int remaining_ = 0;
  qsizetype pageBytes_ = 0;
  int servedClient_ = -1;  // the client number the program was last given; -1 none yet
  QByteArray caption_;
};

}  // namespace web
