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

namespace {
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

bool WholeNumber(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    if (v > 0x7FFFFFFF) return false;
  }
  out = (int)(t[0] == '-' ? -v : v);
  return true;
}
}  // namespace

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
  if (parameters != 1) SetInputCount(std::clamp(parameters, 1, 20) + 3);
  NameInputs();
}

void TBTEmailSenden::NameInputs() {
  for (size_t i = 0; i < Inputs.size(); ++i)
    Inputs[i].SetName(i == 0 ? "|SND" : i == 1 ? "$TO" : i == 2 ? "$SUB" : "$P" + std::to_string(i - 2));
}

std::vector<std::string> TBTEmailSenden::ComposeBody() const {
  std::vector<std::string> body = BodyLines;
  for (auto& line : body)
    for (int k = ParameterCount(); k >= 1; --k) ReplaceAll(line, "$P" + std::to_string(k), GetInputText(k + 2));
  return body;
}

void TBTEmailSenden::Calculate() {
  bool level = GetDigitalInput(0);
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
  LastError.clear();
  // Failures are the user's to notice (no mail arrives); the next edge tries again.
  if (!mail::Mailer().Send(account, m, LastError) && LastError.empty()) LastError = "send failed";
}

void TBTEmailSenden::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 38;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  int w = canvas.TextWidth("@mail");
  blockdraw::Text(canvas, Selected ? clRed : clBlack, 38, blockdraw::CentreX(BodyRect) - w / 2,
                  blockdraw::CentreY(BodyRect) - 24, "@mail");
}

int TBTEmailSenden::EditProperties() {
  TBlockDialog dlg(*this);
  TPropSheet& s = dlg.Sheet();
  int params = ParameterCount();
  std::string host = Host, login = Login, password = Password, port = std::to_string(Port),
              sender = SenderAddress;
  std::vector<std::string> recipients = Recipients, body = BodyLines, attachments = Attachments;
  s.AddSpinProp(Translate("Eing\xE4nge"), params, 1, 20, 64);
  s.AddCaptionProp("SMTP");
  s.AddEditProp("Server", host, 0, 220);
  s.AddEditProp("Login name", login, 0, 220);
  s.AddEditProp("Password", password, 0, 220).PasswordChar = '\xA4';
  s.AddEditProp("Port", port, 0, 64);
  s.AddEditProp("Email address", sender, 0, 220);
  s.AddCaptionProp("Message");
  s.AddMemoProp(Translate("Empf\xE4nger"), recipients, 220, 50);
  s.AddMemoProp(Translate("Text"), body, 220, 150);
  s.AddMemoProp("Attachments", attachments, 220, 50);
  dlg.AddOptions();
  int result = dlg.Show();
  if (!dlg.Applied) return result;
  Host = host;
  Login = login;
  Password = password;
  SenderAddress = sender;
  Recipients = recipients;
  BodyLines = body;
  Attachments = attachments;
  SetInputCount(std::clamp(params, 1, 20) + 3);
  int p = 0;
  if (WholeNumber(port, p)) Port = p;
  else ShowUserError(InUserLanguage("'" + port + "' ist kein g\xFCltiger Integerwert"));
  return result;
}

void TBTEmailSenden::RecordFields(TRecordFields& f) {
  TGrundBT::RecordFields(f);
  int32_t port = Port;
  f.String("Host", Host);
  f.Integer("Port", port);
  Port = port;
  f.String("Login", Login);
  f.String("Password", Password);
  f.String("SenderAddress", SenderAddress);
  f.Lines("BodyLines", BodyLines);
  f.Lines("Attachments", Attachments);
  if (f.Since(42)) f.Lines("Recipients", Recipients);
  else if (f.Reading()) Recipients.clear();
}
