// The e-mail block against an SMTP sink on loopback (python3-aiosmtpd): what arrives, and that
// no server, a refused recipient and a silent server are swallowed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "blocks/system/BT_Email_Senden.h"
#include "core/TestBlocks.h"
#include "platform/Mail.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "support/BoardRig.h"
#include "support/LoopbackPeer.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"
#include "support/SeamScope.h"

// Sends mails from the block to peers on loopback and reads back what a Python SMTP server stored
// in numbered files. SmtpSink runs that server and learns its port through a pipe, while MailRig
// drives the block's pins with one scripted level per step. A send can outlast the steps, so tests
// wait with SendsEnded before they check a mail's outcome. Record and Read take a block through
// its stored form without a file.
extern char** environ;

namespace {

// Mail n leaves n.env, with the sender on the first line and the accepted recipients below, and
// then n.eml with the content as received. Numbering counts the .eml files, so it starts at 0. The
// port is printed after the server has started, so whoever reads it can connect. The script then
// blocks on its input and stops at the end of it.
const char* kSink = R"(import os, socket, sys
from aiosmtpd.controller import Controller
out = sys.argv[1]
class Sink:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith('refuse'):
            return '550 no such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(out) if f.endswith('.eml')])
        with open(os.path.join(out, '%d.env' % n), 'w') as f:
            f.write(envelope.mail_from + '\n' + '\n'.join(envelope.rcpt_tos) + '\n')
        with open(os.path.join(out, '%d.eml' % n), 'wb') as f:
            f.write(envelope.original_content)
        return '250 OK'
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
c = Controller(Sink(), hostname='127.0.0.1', port=port)
c.start()
print(port, flush=True)
sys.stdin.read()
c.stop()
)";

// Owns the server process and the write end of its standard input. Port stays 0 if the start
// fails, so a test must check it before use.
class SmtpSink {
public:
  explicit SmtpSink(const TempDir& dir) : out_(dir.File("mail")) {
    std::filesystem::create_directory(out_);
    std::string script = dir.File("sink.py");
    std::ofstream(script) << kSink;
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The child must not keep the write end of its own input: it would then never see the end of
    // input, and the destructor would wait for ever.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string py = "/usr/bin/python3";
    char* argv[] = {py.data(), script.data(), out_.data(), nullptr};
    if (posix_spawn(&pid_, py.c_str(), &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    // Blocks until the server has printed its port. If Python exits early, for example because the
    // module is missing, the pipe ends, the line stays empty and Port becomes 0.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    Port = line.empty() ? 0 : std::stoi(line);
  }
  // The order matters: closing the pipe makes the server leave, and waiting first would hang.
  // Tests declare the sink after its TempDir, so the server has ended before the directory object
  // goes.
  ~SmtpSink() {
    if (stdin_ >= 0) ::close(stdin_);  // the sink stops at the end of its input
    if (pid_ > 0) {
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }
  // Counts .eml files alone, since a mail also leaves an .env: two mails make four files and give
  // 2.
  int Count() const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(out_)) n += e.path().extension() == ".eml";
    return n;
  }
  // A missing file gives an empty string, so a search in it fails as an ordinary check.
  std::string Read(int n, const char* ext) const {
    std::ifstream f(out_ + "/" + std::to_string(n) + ext, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  int Port = 0;

private:
  std::string out_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// The block with its send level and texts from one source, pin for pin (straight wires).
struct MailRig {
  BoardRig Board;
  TScriptBlock& Source;
  TBTEmailSenden& Block;
  std::vector<std::string> Values;  // $TO, $SUB, $P1..
  std::vector<int> Levels;
  // Pin 0 is the send level, 1 and 2 are $TO and $SUB, and the parameters follow: 12 of them make
  // 15 wires.
  explicit MailRig(int params)
      : Source(Board.Add<TScriptBlock>(3 + params)), Block(Board.Add<TBTEmailSenden>(params)) {
    for (int i = 0; i < 3 + params; ++i) {
      if (i > 0) Source.Outputs[(size_t)i].SetName("$T");
      Board.Wire(Source, i, Block, i);
    }
    // Values and Levels are read at the call, so a test may fill them after construction. The
    // script holds this rig's address, so the rig must not be moved or copied.
    Source.Script = [this](TScriptBlock& t, int call) {
      // Calls count from 1 and the last level holds: with {1, 0}, call 1 gives 1, and call 2 and
      // later ones give 0. Levels must not be empty.
      t.SetDigitalOutput(0, Levels[std::min((size_t)call, Levels.size()) - 1] != 0);
      for (size_t i = 0; i < Values.size(); ++i) t.SetOutputText((int)i + 1, Values[i]);
    };
  }
  // Sends may still be under way when this returns, so callers go on to SendsEnded.
  void Run(std::vector<int> levels) {
    Levels = std::move(levels);
    Board.Start();
    Board.Step((int)Levels.size());
    Board.Stop();
  }
};

// Waits (real time: the server is another process) until every send of `b` has ended and its
// outcome is taken.
bool SendsEnded(TBTEmailSenden& b, double seconds = 20.0) {
  return loopback::WaitFor(
      [&] {
        b.TakeResults();
        return b.SendsPending() == 0;
      },
      seconds);
}

// A port that accepts connections but never greets.
struct SilentServer {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  SilentServer() {
    // The zeroed port lets the system choose a free one, which getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system completes connections from the backlog without an accept, so a client gets
    // through and then waits for a greeting. On failure port stays 0.
    if (::bind(fd, (sockaddr*)&a, sizeof a) != 0 || ::listen(fd, 4) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(fd, (sockaddr*)&a, &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd); }
};

std::vector<uint8_t> Record(TBauteil& block, uint8_t version = kNewestRecordVersion) {
  TMemoryStream ms;
  {
    // The inner scope ends the writer before the bytes are taken, so nothing it might still hold
    // is left out.
    TWriter w(ms);
    WriteRecord(block, w, version);
  }
  return ms.Bytes();
}

// The version must be the one the bytes were written with; nothing here stores it beside them.
void Read(TBauteil& block, const std::vector<uint8_t>& bytes,
          uint8_t version = kNewestRecordVersion) {
  TMemoryStream ms(bytes);
  TReader r(ms);
  ReadRecord(block, r, version);
}

}  // namespace

TEST(EmailBlock, AMailWithParametersAndAnAttachmentArrivesAtTheSink) {
  TempDir dir;
  SmtpSink sink(dir);
  ASSERT_GT(sink.Port, 0) << "python3-aiosmtpd is missing";
  std::string att = dir.File("data.bin");
  // Three raw bytes and the eight characters of " payload" make 11, which base64 turns into 16
  // characters with one "=" at the end.
  std::ofstream(att, std::ios::binary) << std::string("\x01\x02\xFF payload", 11);
  MailRig rig(12);
  TBTEmailSenden& b = rig.Block;
  b.SetLabel("Plant 7");
  b.Host = "127.0.0.1";
  b.Port = sink.Port;
  b.SenderAddress = "plant@example.org";
  // Blank entries must drop out. The address from the $TO pin is trimmed and follows the fixed
  // ones, so two recipients remain.
  b.Recipients = {"ops@example.org", "   ", ""};
  b.BodyLines = {"first $P1 twelfth $P12", ".a line with a dot"};
  // An attachment that doesn't exist is left out; the mail still goes and LastError stays empty.
  b.Attachments = {att, dir.File("missing.txt")};
  rig.Values = {" extra@example.org ", "Alarm"};
  for (int k = 1; k <= 12; ++k) rig.Values.push_back("v" + std::to_string(k));
  // Two falls: two mails; holding low sends no more.
  rig.Run({1, 0, 0, 0, 1, 0});
  ASSERT_TRUE(SendsEnded(b));
  ASSERT_EQ(b.LastError, "");
  ASSERT_EQ(sink.Count(), 2);
  EXPECT_EQ(sink.Read(0, ".env"), "plant@example.org\nops@example.org\nextra@example.org\n");
  std::string m = sink.Read(0, ".eml");
  EXPECT_NE(m.find("From: \"Plant 7\" <plant@example.org>"), std::string::npos) << m;
  EXPECT_NE(m.find("Subject: Alarm"), std::string::npos);
  EXPECT_NE(m.find("first v1 twelfth v12\r\n"), std::string::npos) << m;
  EXPECT_NE(m.find("\r\n.a line with a dot\r\n"), std::string::npos) << "dot-stuffing undone";
  EXPECT_NE(m.find("filename=\"data.bin\""), std::string::npos);
  EXPECT_NE(m.find("AQL/IHBheWxvYWQ="), std::string::npos) << "the attachment in base64";
  EXPECT_EQ(m.find("missing.txt"), std::string::npos);
}

// Failures never stop the circuit; the first one of a run is named on the status line, once.
TEST(EmailBlock, NoServerARefusedRecipientAndASilentServerAreNamedOnceARun) {
  TempDir dir;
  SmtpSink sink(dir);
  ASSERT_GT(sink.Port, 0);
  SilentServer silent;
  ASSERT_GT(silent.port, 0);
  // And one where nothing listens.
  const uint16_t closedPort = loopback::FreePortForPeer();

  struct Case {
    const char* what;
    int port;
    const char* to;
  } cases[] = {{"no server", closedPort, "a@example.org"},
               {"refused", sink.Port, "refuse@example.org"},
               {"silent", silent.port, "a@example.org"}};
  // The silent case must end within the 20 s that SendsEnded waits, which the default of 30000 ms
  // would exceed. The next test expects that default again.
  ValueScope shortTimeout(TBTEmailSenden::TimeoutMs, 1000L);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Desktop, status list and rig are new for each case, so the single status line is counted per
    // run.
    TScriptedDesktop desk;
    std::vector<std::string> status;
    desk.OnStatus = [&](const std::string& text) { status.push_back(text); };
    MailRig rig(1);
    rig.Block.Host = "127.0.0.1";
    rig.Block.Port = k.port;
    rig.Block.SenderAddress = "me@example.org";
    rig.Block.Recipients = {k.to};
    rig.Values = {"", "s", "p"};
    // Two sends in one run: both fail, one line says so.
    rig.Levels = {1, 0, 1, 0};
    rig.Board.Start();
    rig.Board.Step(4);
    ASSERT_TRUE(SendsEnded(rig.Block));
    rig.Board.Stop();
    EXPECT_NE(rig.Block.LastError, "");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_NE(status[0].find(rig.Block.LastError), std::string::npos) << status[0];
  }
  // The sink accepted no recipient in the refused case, so it stored no mail there either.
  EXPECT_EQ(sink.Count(), 0);
}

// A server that never greets holds the send, not the step: the circuit steps on while the send
// waits, and a block that goes gives its send up.
TEST(EmailBlock, ASilentServerDoesNotHoldTheStep) {
  SilentServer silent;
  ASSERT_GT(silent.port, 0);
  // The 10 s limit at the end tells a held step from a free one only while the time-out is much
  // longer.
  ASSERT_EQ(TBTEmailSenden::TimeoutMs, 30000);
  // On the heap so that the rig can be destroyed inside the measured time, with its send still
  // waiting.
  auto rig = std::make_unique<MailRig>(1);
  rig->Block.Host = "127.0.0.1";
  rig->Block.Port = silent.port;
  rig->Block.SenderAddress = "me@example.org";
  rig->Block.Recipients = {"a@example.org"};
  rig->Values = {"", "s", "p"};
  auto start = std::chrono::steady_clock::now();
  rig->Levels = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  rig->Board.Start();
  rig->Board.Step(10);
  // Finished sends are collected first, so a count of 1 means the send is still waiting.
  rig->Block.TakeResults();
  EXPECT_EQ(rig->Block.SendsPending(), 1);
  EXPECT_EQ(rig->Block.LastError, "");
  rig->Board.Stop();
  rig.reset();
  // Generous: a held step would have taken the server's whole time-out of 30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A CR or LF inside a placeholder's text goes out as CR LF, so the data's dot-stuffing covers
// it: a text that tries to end the data and talk to the server stays in the body.
TEST(EmailBlock, LineEndsInsideTextsGoOutAsCrLf) {
  mail::TMailMessage m;
  m.FromAddress = "me@example.org";
  m.To = {"a@example.org"};
  // The three texts use LF, CR and CR LF; the last must not have its line ends doubled.
  m.Body = {"x\n.\nMAIL FROM:<evil@example.org>", "y\r.\rz", "w\r\n.\r\nv"};
  std::string wire = mail::ComposeMessage(m, "b");
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] == '\n') {
      ASSERT_TRUE(i > 0 && wire[i - 1] == '\r') << "bare LF at " << i;
    }
    if (wire[i] == '\r') {
      ASSERT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  // The lone dots are still single here, so ComposeMessage itself does no dot-stuffing.
  EXPECT_NE(
      wire.find("\r\n\r\nx\r\n.\r\nMAIL FROM:<evil@example.org>\r\ny\r\n.\r\nz\r\nw\r\n.\r\nv\r\n"),
      std::string::npos)
      << wire;

  // Through a server: the line of one dot arrives as a line of the body, and one mail arrives.
  TempDir dir;
  SmtpSink sink(dir);
  ASSERT_GT(sink.Port, 0);
  MailRig rig(1);
  rig.Block.Host = "127.0.0.1";
  rig.Block.Port = sink.Port;
  rig.Block.SenderAddress = "me@example.org";
  rig.Block.Recipients = {"a@example.org"};
  rig.Block.BodyLines = {"$P1"};
  // If the dot ended the data, the stored mail would stop after "x" and RSET would be read as a
  // command.
  rig.Values = {"", "s", "x\n.\nRSET"};
  rig.Run({1, 0});
  ASSERT_TRUE(SendsEnded(rig.Block));
  EXPECT_EQ(rig.Block.LastError, "");
  ASSERT_EQ(sink.Count(), 1);
  EXPECT_NE(sink.Read(0, ".eml").find("x\r\n.\r\nRSET\r\n"), std::string::npos)
      << sink.Read(0, ".eml");
}

TEST(EmailBlock, RecordKeepsThePasswordAsItStandsAndOldFilesHaveNoFixedRecipients) {
  TBTEmailSenden b;
  b.Host = "smtp.example.org";
  b.Port = 587;
  b.Login = "me";
  b.Password = "s3cret";
  b.SenderAddress = "me@example.org";
  b.BodyLines = {"a", "b"};
  b.Attachments = {"x.txt"};
  b.Recipients = {"r@example.org"};
  // Five inputs are the level, $TO, $SUB, $P1 and $P2, so index 4 is $P2.
  b.SetInputCount(5);
  std::vector<uint8_t> bytes = Record(b);
  std::string raw(bytes.begin(), bytes.end());
  EXPECT_NE(raw.find("s3cret"), std::string::npos);
  TBTEmailSenden back;
  Read(back, bytes);
  EXPECT_EQ(back.Port, 587);
  EXPECT_EQ(back.Password, "s3cret");
  EXPECT_EQ(back.BodyLines, b.BodyLines);
  EXPECT_EQ(back.Recipients, b.Recipients);
  EXPECT_EQ(back.Inputs[4].Name, "$P2");

  TBTEmailSenden old;
  // Reading a version 41 record must clear this entry, not leave it standing; the attachments
  // still come through.
  old.Recipients = {"stale"};
  Read(old, Record(b, 41), 41);
  EXPECT_TRUE(old.Recipients.empty());
  EXPECT_EQ(old.Attachments, b.Attachments);
}

TEST(EmailBlock, DialogMasksThePasswordSetsThePinsAndRefusesABadPortAfterThePins) {
  TBTEmailSenden b;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  char mask = 0;
  // The mask can be read only while the dialog's rows exist, so a step of the script fetches it.
  dlg.Do([&](TScriptedPropDialog& d) { mask = d.Row<TEditProp>("Password").PasswordChar; })
      .SetSpin("Eing\xE4nge", 3)
      .SetText("Port", "2525")
      .SetText("Server", "mail.local")
      .Ok();
  EXPECT_EQ(b.EditProperties(), mrOk);
  EXPECT_EQ(mask, '\xA4');
  // The dialog counts parameters alone: 3 of them plus the three fixed pins make 6.
  EXPECT_EQ(b.InputCount, 6);
  EXPECT_EQ(b.Inputs[5].Name, "$P3");
  EXPECT_EQ(b.Port, 2525);
  EXPECT_EQ(b.Host, "mail.local");
  EXPECT_EQ(dlg.Shown().back().HelpContext, 18567);

  // The pins are applied before the port is parsed: "25x" is refused and 2525 stays, but the count
  // already is 1 + 3 = 4.
  dlg.SetSpin("Eing\xE4nge", 1).SetText("Port", "25x").Ok();
  b.EditProperties();
  EXPECT_EQ(b.InputCount, 4);
  EXPECT_EQ(b.Port, 2525);
}
