#pragma once
// The e-mail block: on a falling edge of its send input it sends one mail through an SMTP
// server (platform/Mail.h): fixed recipients plus the "$TO" input, the "$SUB" subject and a text
// whose "$P<n>" placeholders take the texts of the parameter inputs. The send runs on a thread
// of the block's own, so a slow or silent server never holds the step; the step takes what the
// thread finished. The block has no outputs: a failed send is named on the status line (the
// first one of a run) and the next edge tries again.
#include <memory>
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

class TBTEmailSenden : public TGrundBT {
public:
  static const TBlockClass Row;
  // `parameters` parameter inputs (1..20); a new block has one.
  explicit TBTEmailSenden(int parameters = 1);
  // A send under way is given up; the block waits for its thread (about a second at most).
  ~TBTEmailSenden() override;

  bool LastSend = false;  // kept across runs
  std::string Host;
  int Port = 25;
  std::string Login, Password;  // the password is stored in the project as it stands
  std::string SenderAddress;
  std::vector<std::string> Recipients, BodyLines, Attachments;
  // What went wrong with the last send that ended (empty after a good one).
  std::string LastError;
  // How long a send waits for the server to connect and to answer (ms).
  static inline long TimeoutMs = 30000;

  int ParameterCount() const { return InputCount - 3; }
  // The body with every placeholder replaced by its input's text, highest number first.
  std::vector<std::string> ComposeBody() const;

  // Sends handed to the thread and not yet taken back.
  int SendsPending() const { return pending_; }
  // Takes the results of the sends that ended: LastError, and the status line for the first
  // failure of the run. The step does this every time.
  void TakeResults();
  // At most this many sends wait for the thread; an edge beyond them sends nothing and says so.
  static constexpr int kMaxPendingSends = 8;

  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBTEmailSenden>& Fields();

  struct Worker;

private:
  void ReportFailure(const std::string& error);
  std::shared_ptr<Worker> worker_;
  int pending_ = 0;
  bool failureShown_ = false;
};
