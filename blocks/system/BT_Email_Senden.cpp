/*
 * A falling edge on input 0 turns the block's fields and input texts into one mail, which a
 * background thread sends. Calculate builds a job of copies, Worker::Add queues it, Run sends it,
 * and TakeResults collects the outcome in a later step. Only the queue, the outcomes and two stop
 * flags are shared between the threads. pending_ belongs to the step side alone: it goes up with
 * each job added and down with each outcome taken.
 */
#include "blocks/system/BT_Email_Senden.h"

#include "blocks/BlockDrawing.h"
#include "core/BlockDialog.h"
#include "platform/Cp1252.h"
#include "platform/Mail.h"
#include "platform/Paths.h"
#include "services/Desktop.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "services/UserMessages.h"
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
// Strips blanks only, tabs stay. A text of nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The search goes on behind the inserted text, so a replacement that contains `what` is not
// replaced again and the loop ends.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// Takes an optional sign and digits, with blanks around them: " +25 " gives 25, while "-", "2 5"
// and "25a" fail. On failure `out` is left as it was.
bool WholeNumber(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // Checked after each digit, so v cannot overflow however long the text is.
    if (v > 0x7FFFFFFF) return false;
  }
  out = (int)(t[0] == '-' ? -v : v);
  return true;
}
}  // namespace

// The block's sending thread: it takes one job at a time, in order, and hands back each
// outcome. It touches nothing of the model: a job holds copies of everything it sends.
struct TBTEmailSenden::Worker {
  struct Job {
    mail::TSmtpAccount Account;
    mail::TMailMessage Message;
  };
  // M guards Jobs, Outcomes and Stop. Cancel is atomic instead, because a running send looks at it
  // while M is free.
  std::mutex M;
  std::condition_variable Wake;
  std::deque<Job> Jobs;
  std::vector<std::string> Outcomes;  // an error text each, empty for a send that went out
  std::atomic<bool> Cancel{false};
  bool Stop = false;
  std::thread Thread;

  Worker() {
    // Started in the constructor's body, when the members Run uses have been initialised.
    Thread = std::thread([this] { Run(); });
  }
  // Mails still queued are dropped. Stop is set under the lock, so the thread cannot miss it
  // between its test and its sleep; Cancel reaches a send already under way. The join has to come
  // last, as the thread uses these members until it returns.
  ~Worker() {
    {
      std::lock_guard<std::mutex> l(M);
      Stop = true;
      Jobs.clear();
    }
    Cancel = true;
    Wake.notify_all();
    if (Thread.joinable()) Thread.join();
  }
  void Add(Job job) {
    // The job points into this worker, so it must not outlive it; the join in the destructor sees
    // to that.
    job.Account.Cancel = &Cancel;
    {
      std::lock_guard<std::mutex> l(M);
      Jobs.push_back(std::move(job));
    }
    Wake.notify_one();
  }
  // The swap hands out each outcome once and holds the lock only briefly.
  std::vector<std::string> TakeOutcomes() {
    std::lock_guard<std::mutex> l(M);
    std::vector<std::string> out;
    out.swap(Outcomes);
    return out;
  }
  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> l(M);
        // The condition is tested again after each wake, so a wake without cause does no harm and
        // a job added before the wait is not missed.
        Wake.wait(l, [this] { return Stop || !Jobs.empty(); });
        if (Stop) return;
        job = std::move(Jobs.front());
        Jobs.pop_front();
      }
      // From here M is free: the step can add jobs and take outcomes while a slow server is being
      // waited for.
      std::string error;
      // An empty outcome stands for success, so a failure without a text is given one.
      if (!mail::Mailer().Send(job.Account, job.Message, error) && error.empty())
        error = "send failed";
      std::lock_guard<std::mutex> l(M);
      Outcomes.push_back(std::move(error));
    }
  }
};

const TBlockClass TBTEmailSenden::Row{
    .Name = "TBTEmailSenden",
    .TypeName = {"@mail", "@mail", "@mail"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"@mail"},
    .Inputs = 4,
    .HelpContext = 18567,
    .HasProperties = true,
    .Create = &Construct<TBTEmailSenden>,
};

TBTEmailSenden::TBTEmailSenden(int parameters) : TGrundBT(Row) {
  // Three inputs are fixed, so 5 parameters make 8 inputs and 50 are cut to 20, making 23. One
  // parameter needs no call, as the class row already has 4 inputs.
  if (parameters != 1) SetInputCount(std::clamp(parameters, 1, 20) + 3);
  NameInputs();
}

// Releasing the last reference to worker_ stops and joins the sending thread.
TBTEmailSenden::~TBTEmailSenden() = default;

void TBTEmailSenden::SimStart() {
  TGrundBT::SimStart();
  // Only the message is rearmed. Sends still out from the last run stay in pending_ and are taken
  // back by the steps of this one.
  failureShown_ = false;
}

void TBTEmailSenden::ReportFailure(const std::string& error) {
  LastError = error;
  // LastError follows each failure, but the status line gets just the first of a run, so a dead
  // server does not flood it.
  if (failureShown_) return;
  failureShown_ = true;
  std::string who =
      Number > 0 ? DesignatorPrefix.str() + std::to_string(Number) + ": " : std::string();
  Desktop().Status(who +
                   ByLanguage("E-Mail nicht gesendet", "e-mail not sent", "e-mail non envoy\xE9") +
                   " (" + cp1252::FromUtf8(error) + ")");
}

void TBTEmailSenden::TakeResults() {
  // With nothing out, the step leaves without touching the lock.
  if (!worker_ || pending_ == 0) return;
  // Outcomes come in the order of sending, so LastError ends up with the newest: a failure
  // followed by a good send leaves it empty.
  for (std::string& error : worker_->TakeOutcomes()) {
    --pending_;
    if (error.empty()) LastError.clear();
    else ReportFailure(error);
  }
}

void TBTEmailSenden::NameInputs() {
  // Input 3 is "$P1", input 4 "$P2": the index is the parameter number plus 2, which ComposeBody
  // relies on.
  for (size_t i = 0; i < Inputs.size(); ++i)
    Inputs[i].SetName(i == 0   ? "|SND"
                      : i == 1 ? "$TO"
                      : i == 2 ? "$SUB"
                               : "$P" + std::to_string(i - 2));
}

std::vector<std::string> TBTEmailSenden::ComposeBody() const {
  // Works on a copy, so the stored lines keep their placeholders for the next mail.
  std::vector<std::string> body = BodyLines;
  // The numbers run downwards because "$P1" is also the start of "$P12": taken first, it would
  // leave the text of input 1 followed by a "2".
  for (auto& line : body)
    for (int k = ParameterCount(); k >= 1; --k)
      ReplaceAll(line, "$P" + std::to_string(k), GetInputText(k + 2));
  return body;
}

void TBTEmailSenden::Calculate() {
  TakeResults();
  bool level = GetDigitalInput(0);
  // Only a change of level goes on. The rising edge is just remembered, and the falling one sends.
  if (level == LastSend) return;
  LastSend = level;
  if (level) return;
  mail::TSmtpAccount account;
  account.Host = Host;
  account.Port = Port;
  account.Login = Login;
  account.Password = Password;
  account.TimeoutMs = TimeoutMs;
  mail::TMailMessage m;
  auto utf8 = [](const std::string& s) { return cp1252::ToUtf8(s); };
  // Fixed recipients come first and the "$TO" input is added to them, not put in their place.
  // Blank lines are passed over.
  for (const auto& r : Recipients)
    if (!Trim(r).empty()) m.To.push_back(utf8(Trim(r)));
  std::string to = Trim(GetInputText(1));
  if (!to.empty()) m.To.push_back(utf8(to));
  m.FromName = utf8(GetLabel());
  m.FromAddress = utf8(SenderAddress);
  m.Subject = utf8(GetInputText(2));
  for (const auto& line : ComposeBody()) m.Body.push_back(utf8(line));
  for (const auto& a : Attachments)
    if (!a.empty() && paths::FileExists(a)) m.Attachments.push_back(paths::ToNative(a));
  // pending_ includes the mail being sent, so a ninth one is refused. LastSend has already changed
  // by then, so another try needs a new edge.
  if (pending_ >= kMaxPendingSends) {
    ReportFailure("too many mails waiting to be sent");
    return;
  }
  // The thread starts with the first mail; a block that sends none has no thread.
  if (!worker_) worker_ = std::make_shared<Worker>();
  worker_->Add({std::move(account), std::move(m)});
  ++pending_;
}

void TBTEmailSenden::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 38;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  // Measured after the font is set to the height used for drawing, or the text would be off
  // centre.
  int w = canvas.TextWidth("@mail");
  blockdraw::Text(canvas, Selected ? clRed : clBlack, 38, blockdraw::CentreX(BodyRect) - w / 2,
                  blockdraw::CentreY(BodyRect) - 24, "@mail");
}

const TFieldTable<TBTEmailSenden>& TBTEmailSenden::Fields() {
  using F = TFieldOf<TBTEmailSenden>;
  using T = TBTEmailSenden;
  static const TFieldTable<TBTEmailSenden> table{
      F::String("Host", &T::Host).TextRow("Server", 0, 220).Verbatim(),
      F::Integer("Port", &T::Port),
      F::String("Login", &T::Login).TextRow("Login name", 0, 220).Verbatim(),
      F::String("Password", &T::Password).TextRow("Password", 0, 220).Verbatim(),
      F::String("SenderAddress", &T::SenderAddress).TextRow("Email address", 0, 220).Verbatim(),
      F::Lines("BodyLines", &T::BodyLines).MemoRow("Text", 220, 150),
      F::Lines("Attachments", &T::Attachments).MemoRow("Attachments", 220, 50).Verbatim(),
      F::Lines("Recipients", &T::Recipients).Since(42).MemoRow("Empf\xE4nger", 220, 50),
      F::DialogOnly("Parameters", &T::ParameterCount,
                    [](T& b, int n) { b.SetInputCount(std::clamp(n, 1, 20) + 3); })
          .SpinRow("Eing\xE4nge", 1, 20, 64),
      // The port is typed as text: one that is no whole number is reported and the old port
      // stays, while every other row is taken.
      F::DialogOnly(
          "PortText", [](const T& b) { return std::to_string(b.Port); },
          [](T& b, const std::string& text) {
            int p = 0;
            if (WholeNumber(text, p)) b.Port = p;
            else ShowUserError(InUserLanguage("'" + text + "' ist kein g\xFCltiger Integerwert"));
          })
          .TextRow("Port", 0, 64)
          .Verbatim(),
  };
  return table;
}

int TBTEmailSenden::EditProperties() {
  TBlockDialog dlg(*this);
  TPropSheet& s = dlg.Sheet();
  auto row = [&](const char* name) -> TProp& { return dlg.Add(*this, Fields(), name); };
  row("Parameters");
  s.AddCaptionProp("SMTP");
  row("Host");
  row("Login");
  // The cast needs the "Password" entry to be a text row, since the mask character belongs to
  // TEditProp.
  static_cast<TEditProp&>(row("Password")).PasswordChar = '\xA4';
  row("PortText");
  row("SenderAddress");
  s.AddCaptionProp("Message");
  row("Recipients");
  row("BodyLines");
  row("Attachments");
  dlg.AddOptions();
  return dlg.Show();
}

void TBTEmailSenden::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading() && !f.Since(42)) Recipients.clear();  // older records have no fixed recipients
}
