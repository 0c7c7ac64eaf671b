#include "blocks/analog/BT_Controllers.h"

#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpP = 18844, kHelpPI = 18847, kHelpPD = 18850, kHelpPID = 18853, kHelp2P = 18856;

void NamePins(std::vector<TBauteilPin>& pins, std::initializer_list<const char*> names) {
  size_t i = 0;
  for (const char* n : names)
    if (i < pins.size()) pins[i++].SetName(n);
}
}  // namespace

// ---- P ----

TBT_P_Regler::TBT_P_Regler() {
  SetInputCount(3);
  SetOutputCount(1);
  ElementClassName.clear();
  DesignatorPrefix = "P-";
  HelpContext = kHelpP;
}

std::string TBT_P_Regler::GetTypeName() {
  return ByLanguage("P-Regler", "P controller", "Contr\xF4leur-P");
}
void TBT_P_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP"}); }
void TBT_P_Regler::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_P_Regler::Calculate() {
  SetAnalogOutput(0, GetAnalogInput(2) * (GetAnalogInput(0) - GetAnalogInput(1)));
}

void TBT_P_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, -14, 32, -14});
}

// ---- shared by PI, PD, PID ----

TSampledController::TSampledController(bool integral, bool filter)
    : integral_(integral), filter_(filter) {
  ElementClassName.clear();
  HasProperties = 1;
}

void TSampledController::NameOutputs() { NamePins(Outputs, {"Y"}); }

int TSampledController::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(GetLabel());
  dlg.SetHelpContext(HelpContext);
  TPropSheet& sheet = dlg.Sheet();
  int index = SamplePeriodIndex;
  AddSamplePeriodRow(sheet, index);
  sheet.AddCaptionProp(Translate("Ausgang"));
  const std::string shownMin = ValueToText(OutputMin), shownMax = ValueToText(OutputMax);
  std::string minText = shownMin, maxText = shownMax;
  sheet.AddRangeProp(Translate("Grenze") + " [min/max]", minText, maxText);
  long double init = InitValue;
  if (integral_) {
    sheet.AddCaptionProp("Integration");
    sheet.AddNumberProp("Init", init, 64);
  }
  bool enabled = Filter.Enabled;
  const long double shownFo = Filter.CornerFrequency();
  long double fo = shownFo;
  if (filter_) AddFilterRows(sheet, enabled, fo);
  std::string label = GetLabel();
  bool runtime = RuntimeEditable != 0;
  AddOptionRows(sheet, label, runtime);
  int result = dlg.ShowModal();
  if (result != mrOk) return result;
  SetSamplePeriodIndex(index);
  // A limit the user left as shown keeps its exact value.
  if (minText != shownMin) OutputMin = TextToValue(minText);
  if (maxText != shownMax) OutputMax = TextToValue(maxText);
  InitValue = init;
  if (filter_) {
    Filter.Enabled = enabled;
    if (fo != shownFo) Filter.SetCornerFrequency(fo);
  }
  SetLabel(label);
  RuntimeEditable = runtime ? 1 : 0;
  return result;
}

void TSampledController::SaveToStream(TStream& stream, TWriter& writer) {
  TGrundBT::SaveToStream(stream, writer);
  WriteSamplePeriod(writer);
  writer.WriteFloat(OutputMin);
  writer.WriteFloat(OutputMax);
  if (integral_) writer.WriteFloat(InitValue);
  if (filter_) Filter.WriteTo(writer);
}

void TSampledController::LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion) {
  TGrundBT::LoadFromStream(stream, reader, fileVersion);
  ReadSamplePeriod(reader, fileVersion);
  OutputMin = reader.ReadFloat();
  OutputMax = reader.ReadFloat();
  if (integral_) InitValue = reader.ReadFloat();
  if (filter_) Filter.ReadFrom(reader);
}

// ---- PI ----

TBT_PI_Regler::TBT_PI_Regler() : TSampledController(true, false) {
  SetInputCount(5);
  SetOutputCount(1);
  DesignatorPrefix = "PI-";
  HelpContext = kHelpPI;
}

std::string TBT_PI_Regler::GetTypeName() {
  return ByLanguage("PI-Regler", "PI controller", "Contr\xF4leur-PI");
}
void TBT_PI_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KI", "/RST"}); }

void TBT_PI_Regler::SimStart() {
  LastSampleCount = LastSampleTime = Now();
  Integral = InitValue;
}

// The integral grows by the time really elapsed since the previous sample; with a fixed period
// the grid of due points moves on by whole periods, so a late step neither counts time twice nor
// lets the grid fall behind.
void TBT_PI_Regler::Calculate() {
  int64_t now = Now();
  if (!GetDigitalInput(4)) {
    Integral = InitValue;
    LastSampleCount = LastSampleTime = now;
  }
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           ki = GetAnalogInput(3);
  if (Seconds(now - LastSampleCount) < SamplePeriod) return;
  Extended dt = Seconds(now - LastSampleTime);
  Extended e = xp - xm;
  Integral = LimitTo(Integral + e * ki * dt, OutputMin, OutputMax);
  SetAnalogOutput(0, LimitTo(e * kp + Integral, OutputMin, OutputMax));
  LastSampleTime = now;
  int64_t ticks = Sampled() ? PeriodTicks() : 0;
  if (ticks <= 0) {
    LastSampleCount = now;
  } else {
    int64_t periods = (now - LastSampleCount) / ticks;
    LastSampleCount += (periods < 1 ? 1 : periods) * ticks;
  }
}

void TBT_PI_Regler::SaveState(TIniFile& ini, const std::string& section) {
  ini.WriteFloat(StateSection(section), "Value", (double)Integral);
}
void TBT_PI_Regler::LoadState(TIniFile& ini, const std::string& section, int) {
  Integral = ini.ReadFloat(StateSection(section), "Value", 0);
}

void TBT_PI_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -6, 32, -46});
}

// ---- PD ----

TBT_PD_Regler::TBT_PD_Regler() : TSampledController(false, true) {
  SetInputCount(4);
  SetOutputCount(1);
  DesignatorPrefix = "PD-";
  HelpContext = kHelpPD;
}

std::string TBT_PD_Regler::GetTypeName() {
  return ByLanguage("PD-Regler", "PD controller", "Contr\xF4leur-PD");
}
void TBT_PD_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KD"}); }

void TBT_PD_Regler::SimStart() {
  LastSampleCount = Now();
  Filter.Reset();
}

void TBT_PD_Regler::Calculate() {
  int64_t now = Now();
  Extended dt = Seconds(now - LastSampleCount);
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           kd = GetAnalogInput(3);
  Extended e = xp - xm;
  Extended ef = Filter.Process(e);
  // No time has passed: the derivative is not defined yet, so the sample is not due.
  if (dt < SamplePeriod || dt <= 0) return;
  SetAnalogOutput(0, LimitTo(kp * e + (ef - LastFilteredError) * kd / dt, OutputMin, OutputMax));
  LastFilteredError = ef;
  LastSampleCount = now;
}

void TBT_PD_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -46, -16, -6, 32, -6});
}

// ---- PID ----

TBT_PID_Regler::TBT_PID_Regler() : TSampledController(true, true) {
  SetInputCount(6);
  SetOutputCount(1);
  DesignatorPrefix = "PID-";
  HelpContext = kHelpPID;
}

std::string TBT_PID_Regler::GetTypeName() {
  return ByLanguage("PID-Regler", "PID controller", "Contr\xF4leur-PID");
}
void TBT_PID_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KI", "KD", "/RST"}); }

// Start and reset both restart the time base, so the first sample after either measures its dt
// from that moment.
void TBT_PID_Regler::Restart() {
  Integral = InitValue;
  Filter.Reset();
  LastSampleCount = Now();
}

void TBT_PID_Regler::SimStart() { Restart(); }

void TBT_PID_Regler::Calculate() {
  if (!GetDigitalInput(5)) Restart();
  int64_t now = Now();
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), kp = GetAnalogInput(2),
           ki = GetAnalogInput(3), kd = GetAnalogInput(4);
  Extended e = xp - xm;
  Extended ef = Filter.Process(e);
  Extended dt = Seconds(now - LastSampleCount);
  if (dt < SamplePeriod || dt <= 0) return;
  Integral = LimitTo(Integral + ki * e * dt, OutputMin, OutputMax);
  SetAnalogOutput(0, LimitTo(kp * e + Integral + (ef - LastFilteredError) * kd / dt, OutputMin,
                             OutputMax));
  LastFilteredError = ef;
  LastSampleCount = now;
}

void TBT_PID_Regler::SaveState(TIniFile& ini, const std::string& section) {
  ini.WriteFloat(StateSection(section), "Value", (double)Integral);
}
void TBT_PID_Regler::LoadState(TIniFile& ini, const std::string& section, int) {
  Integral = ini.ReadFloat(StateSection(section), "Value", 0);
}

void TBT_PID_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this, {-32, 10, -20, 10, -20, -46, -16, -14, 32, -40});
}

// ---- two-point ----

TBT_2_Punkt_Regler::TBT_2_Punkt_Regler() {
  SetInputCount(3);
  SetOutputCount(1);
  ElementClassName.clear();
  DesignatorPrefix = "2HYS-";
  HelpContext = kHelp2P;
}

std::string TBT_2_Punkt_Regler::GetTypeName() {
  return ByLanguage("2-Punkt-Regler", "Two-position\rcontroller",
                    "Contr\xF4leur\rdeux-positions");
}
void TBT_2_Punkt_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "HYS"}); }
void TBT_2_Punkt_Regler::NameOutputs() { NamePins(Outputs, {"ON"}); }

void TBT_2_Punkt_Regler::Calculate() {
  Extended xp = GetAnalogInput(0), xm = GetAnalogInput(1), h = GetAnalogInput(2) / 2;
  if (!HysteresisState && xm < xp - h) {
    HysteresisState = 1;
    SetDigitalOutput(0, true);
  } else if (HysteresisState && xm > xp + h) {
    HysteresisState = 0;
    SetDigitalOutput(0, false);
  }
}

void TBT_2_Punkt_Regler::SaveState(TIniFile& ini, const std::string& section) {
  ini.WriteBool(StateSection(section), "Status", HysteresisState != 0);
}
void TBT_2_Punkt_Regler::LoadState(TIniFile& ini, const std::string& section, int) {
  HysteresisState = ini.ReadBool(StateSection(section), "Status", false) ? 1 : 0;
  SetDigitalOutput(0, HysteresisState != 0);
}

void TBT_2_Punkt_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintResponseSketch(canvas, *this,
                      {-32, 6, 10, 6, 10, -34, 32, -34, -10, -34, -10, 6});
}
