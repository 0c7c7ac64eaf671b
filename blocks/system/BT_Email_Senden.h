#pragma once
// The e-mail block: on a falling edge of its send input it sends one mail through an SMTP
// server (platform/Mail.h): fixed recipients plus the "$TO" input, the "$SUB" subject and a text
// whose "$P<n>" placeholders take the texts of the parameter inputs. Every send failure is
// swallowed; the next edge tries again. The send runs inside the step.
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

  bool LastSend = false;  // kept across runs
  std::string Host;
  int Port = 25;
  std::string Login, Password;  // the password is stored in the project as it stands
  std::string SenderAddress;
  std::vector<std::string> Recipients, BodyLines, Attachments;
  // What went wrong with the last send (empty after a good one); never shown.
  std::string LastError;
  // How long a send waits for the server to connect and to answer (ms).
  static inline long TimeoutMs = 30000;

  int ParameterCount() const { return InputCount - 3; }
  // The body with every placeholder replaced by its input's text, highest number first.
  std::vector<std::string> ComposeBody() const;

  void Calculate() override;
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TBTEmailSenden>& Fields();
};
