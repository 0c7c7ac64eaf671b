/*
 * Ties a logic analyser window to its front-panel element: hotkey actions, properties, the stored
 * record, INI settings and the web page. Clock, trigger, channel names and trace colours live in
 * the window behind AnalyserForm. That pointer may be null, and the code then uses defaults or
 * skips the window's part. Hotkeys and web input call the window's own handlers or set a list
 * index, then repaint. Fields() is the shared table behind both the record and most of the
 * property rows.
 */
#include "panel/instruments/FP_Analyser.h"

#include "services/FieldBinding.h"

#include <algorithm>

#include "core/Geometry.h"
#include "panel/instruments/Logikanalyser.h"
#include "services/IniFile.h"
#include "services/Translate.h"

// A label's position is its action number in RunAction: "= T+" has index 1, and case 1 steps the
// clock up.
TFP_Analyser::TFP_Analyser()
    : TInstrumentElement(
          Row,
          {" ---", "= T+", "= T-", "= SYS", "= TME", "= EXT", "= TGD", "= TGS", "= TRG", "= PRT"},
          9) {
  HintergrundFarbe = clBlack;
}

void TFP_Analyser::SetAnalyserForm(TMyAnalyser* form) {
  // The pointer is set before DockForm runs, so DockedForm already answers with the new window.
  // Null only detaches.
  AnalyserForm = form;
  if (!form) return;
  form->DisplayColor = HintergrundFarbe;
  DockForm(*form);
}

TInstrumentForm* TFP_Analyser::DockedForm() const { return AnalyserForm; }

void TFP_Analyser::SetHintergrundFarbe(TColor c) {
  if (AnalyserForm) {
    // The window paints with its own copy of the colour, which has to follow the element's here
    // and in SetAnalyserForm.
    AnalyserForm->DisplayColor = c;
    AnalyserForm->Invalidate();
    for (TKanalDisplay* d : AnalyserForm->ChannelDisplays) d->Invalidate();
    for (TLabel_D* l : AnalyserForm->ChannelLabels) l->Invalidate();
  }
  TFP_Element::SetHintergrundFarbe(c);
}

void TFP_Analyser::RunAction(int action) {
  TMyAnalyser* f = AnalyserForm;
  if (!f) return;
  // Actions 1 and 2 step through the list of the clock whose radio button is checked. With the
  // external clock there is no list, and they do nothing.
  TFormList* clock = f->RB_System.Checked ? &f->CB_Systemtakt
                     : f->RB_Time.Checked ? &f->CB_TimeBase
                                          : nullptr;
  switch (action) {
    case 1:
      // The clock stops at both ends of its list, unlike the trigger in case 7, which wraps.
      if (clock && clock->ItemIndex < clock->Last()) ++clock->ItemIndex;
      break;
    case 2:
      if (clock && clock->ItemIndex > 0) --clock->ItemIndex;
      break;
    case 3: f->RB_SystemClick(); break;
    case 4: f->RB_TimeClick(); break;
    case 5: f->RB_ExtClick(); break;
    case 6: f->TriggerBtnClick(); break;
    case 7: {
      // If Last() is 8, index 8 goes to 9 and wraps to 0; no selection, -1, also goes to 0. The
      // change handler is called explicitly afterwards.
      int i = f->TriggerCombo.ItemIndex + 1;
      f->TriggerCombo.ItemIndex = i > f->TriggerCombo.Last() ? 0 : i;
      f->TriggerComboChange();
      break;
    }
    case 8: f->SB_StartClick(); break;
    default: break;
  }
  f->Invalidate();
}

const TFieldTable<TFP_Analyser>& TFP_Analyser::Fields() {
  using F = TFieldOf<TFP_Analyser>;
  using T = TFP_Analyser;
  static const std::string kNames[8] = {"Name 0", "Name 1", "Name 2", "Name 3",
                                        "Name 4", "Name 5", "Name 6", "Name 7"};
  static const std::string kColours[8] = {"Colour 0", "Colour 1", "Colour 2", "Colour 3",
                                          "Colour 4", "Colour 5", "Colour 6", "Colour 7"};
  // The table is built once, on the first call. The key strings are static too, so they stay valid
  // as long as the table does.
  static const TFieldTable<TFP_Analyser> table = [] {
    TFieldTable<TFP_Analyser> t{
        {
            ClientWidthField<T>().Since(3),
            ClientHeightField<T>().Since(3),
            F::DialogOnly("Hint", &T::Hint, &T::SetHint).TextRow("Hinweistext", 0, 200),
        },
        [](const TStagedFields& s, const TRecordFields& f) { CheckStagedClientSize(s, f); },
        [](T& t, const TStagedFields& s) { SetStagedClientSize(t, s); }};
    // The channels' names and trace colours live in the analyser's window (none: defaults).
    for (size_t n = 0; n < 8; ++n) {
      // The index is captured by value because the functions run long after the loop has ended.
      // Without a window the name reads as empty and a new one is dropped.
      t.List.push_back(F::DialogOnly(
                           kNames[n],
                           [n](const T& a) {
                             return a.AnalyserForm ? a.AnalyserForm->ChannelLabels[n]->Caption
                                                   : std::string();
                           },
                           [n](T& a, std::string v) {
                             if (a.AnalyserForm)
                               a.AnalyserForm->ChannelLabels[n]->Caption = std::move(v);
                           })
                           .TextRow("Kanal", 0, 100));
      t.List.push_back(F::DialogOnly(
                           kColours[n],
                           [n](const T& a) {
                             return a.AnalyserForm ? a.AnalyserForm->ChannelDisplays[n]->TraceColor
                                                   : 0x00FF00;
                           },
                           [n](T& a, TColor c) {
                             if (!a.AnalyserForm) return;
                             a.AnalyserForm->ChannelDisplays[n]->TraceColor = c;
                             // The channel's label is written in the colour of its trace, so both
                             // are set and repainted together.
                             a.AnalyserForm->ChannelLabels[n]->Font.Color = c;
                             a.AnalyserForm->ChannelDisplays[n]->Invalidate();
                             a.AnalyserForm->ChannelLabels[n]->Invalidate();
                           })
                           .ColourRow("Kanal"));
    }
    return t;
  }();
  return table;
}

void TFP_Analyser::RecordFields(TRecordFields& f) {
  // The base's fields come first in the record, so this call has to stay ahead of the element's
  // own.
  TFP_Element::RecordFields(f);
  if (!f.Since(3)) {
    // Older records carry no client size, so an element read from one keeps its position and gets
    // 400 x 300.
    if (f.Reading()) SetBounds(Left(), Top(), 400, 300);
    return;
  }
  f.Fields(*this, Fields());
}

int TFP_Analyser::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFP_Analyser> rows(*this, Fields());
  const std::string channel = Translate("Kanal") + " ";
  s.AddCaptionProp(Translate("Name"));
  // The keys built here and for the colours must match kNames and kColours in Fields(): n = 3
  // gives "Name 3".
  for (int n = 0; n < 8; ++n)
    rows.Add(s, "Name " + std::to_string(n)).SetCaption(channel + std::to_string(n));
  s.AddCaptionProp(Translate("Farbe"));
  for (int n = 0; n < 8; ++n)
    rows.Add(s, "Colour " + std::to_string(n)).SetCaption(channel + std::to_string(n));
  // An own background colour is offered only when the element neither follows the panel nor is
  // transparent.
  if (!BackgroundFollowsPanel && !GetBisteTransparent())
    rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // Commit runs only on OK; the repaint after it happens on Cancel too.
  if (result == mrOk) rows.Commit();
  Invalidate();
  return result;
}

void TFP_Analyser::SaveSettings(TIniFile& ini, const std::string& prefix) {
  TMyAnalyser* f = AnalyserForm;
  // Without a window nothing is written, and keys from an earlier save stay in the file.
  if (!f) return;
  std::string s = SettingsSection(prefix);
  ini.WriteBool(s, "TriggerPositiv", f->TriggerPositiv);
  ini.WriteBool(s, "ToolsVisible", f->ToolsVisible);
  ini.WriteInteger(s, "TriggerSignal", f->GetTriggerIndex());
  ini.WriteBool(s, "SysClock", f->RB_System.Checked);
  ini.WriteBool(s, "TimeClock", f->RB_Time.Checked);
  ini.WriteBool(s, "ExtClock", f->RB_Ext.Checked);
  ini.WriteInteger(s, "SysClockIndex", f->CB_Systemtakt.ItemIndex);
  ini.WriteInteger(s, "TimeClockIndex", f->CB_TimeBase.ItemIndex);
  for (int n = 0; n < 8; ++n)
    ini.WriteString(s, "ChName" + std::to_string(n), f->ChannelLabels[(size_t)n]->Caption);
  for (int n = 0; n < 8; ++n)
    ini.WriteInteger(s, "ChColour" + std::to_string(n), f->ChannelDisplays[(size_t)n]->TraceColor);
}

bool TFP_Analyser::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string s = SettingsSection(prefix);
  // The check changes nothing and needs no window. It asks for 24 keys: the 8 listed here plus a
  // name and a colour for each of the 8 channels.
  if (checkOnly) {
    for (const char* k : {"TriggerPositiv", "ToolsVisible", "TriggerSignal", "SysClock",
                          "TimeClock", "ExtClock", "SysClockIndex", "TimeClockIndex"})
      if (!ini.ValueExists(s, k)) return false;
    for (int n = 0; n < 8; ++n)
      if (!ini.ValueExists(s, "ChName" + std::to_string(n)) ||
          !ini.ValueExists(s, "ChColour" + std::to_string(n)))
        return false;
    return true;
  }
  TMyAnalyser* f = AnalyserForm;
  if (!f) return true;
  // Each read has the present state as its default, so a missing key leaves that setting alone.
  f->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", f->TriggerPositiv));
  f->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", f->ToolsVisible));
  f->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", f->GetTriggerIndex()));
  bool sys = ini.ReadBool(s, "SysClock", f->RB_System.Checked);
  bool time = ini.ReadBool(s, "TimeClock", f->RB_Time.Checked);
  // With TimeClock and ExtClock both true the external clock, 2, is selected. With neither true it
  // is 0, the system clock, so sys does not affect the result.
  bool ext = ini.ReadBool(s, "ExtClock", f->RB_Ext.Checked);
  // Checking one radio button unchecks the others: the last one checked wins.
  f->SelectClock(ext ? 2 : time ? 1 : 0);
  (void)sys;
  // An index outside the list becomes -1, no selection: if Last() is 5, both 6 and -2 do.
  auto pick = [](TFormList& l, int i) { l.ItemIndex = i >= 0 && i <= l.Last() ? i : -1; };
  pick(f->CB_Systemtakt, ini.ReadInteger(s, "SysClockIndex", f->CB_Systemtakt.ItemIndex));
  pick(f->CB_TimeBase, ini.ReadInteger(s, "TimeClockIndex", f->CB_TimeBase.ItemIndex));
  for (int n = 0; n < 8; ++n) {
    TLabel_D* l = f->ChannelLabels[(size_t)n];
    l->Caption = ini.ReadString(s, "ChName" + std::to_string(n), l->Caption);
    l->Invalidate();
    TKanalDisplay* d = f->ChannelDisplays[(size_t)n];
    d->TraceColor = ini.ReadInteger(s, "ChColour" + std::to_string(n), d->TraceColor);
    d->Invalidate();
  }
  // This runs after the loop, when the loaded channel names are in place.
  f->FillTriggerCombo();
  return true;
}

// ---- web ----

void TFP_Analyser::WriteHtmlPage(THtmlLines& lines) {
  TMyAnalyser* f = AnalyserForm;
  // Without a window, or when the element may not be edited at run time, the page gets only the
  // plain block.
  if (!RuntimeEditable || !f) return WriteHtmlBlock(lines);
  std::string field = FormFieldName(*this);
  BeginInstrumentWebForm(lines, *this);
  WriteHtmlSelect(lines, f->TriggerCombo, 'T', field);
  // The width is one and a half times the trigger list's, with halves rounded to even: 75 gives
  // 112.5 and so 112.
  lines.push_back("<select style=\"width:" +
                  std::to_string((int)RoundHalfEven(1.5L * f->TriggerCombo.Bounds.Width())) +
                  "px;\" name=\"" + HtmlEscape(field) + "\">");
  // The options carry K0, K1 and K2, which ApplyWebSubmit takes apart again. All four lists share
  // one field name, so the leading letter has to tell them apart.
  int mode = f->ClockMode();
  const char* const modes[] = {"Sys", "Time", "Ext"};
  for (int k = 0; k < 3; ++k)
    lines.push_back("<option VALUE=\"K" + std::to_string(k) + "\"" + (k == mode ? "selected" : "") +
                    ">" + modes[k]);
  lines.push_back("</select> Clock mode</BR>");
  WriteHtmlSelect(lines, f->CB_Systemtakt, 'S', field);
  WriteHtmlSelect(lines, f->CB_TimeBase, 'I', field);
  EndInstrumentWebForm(lines);
}

void TFP_Analyser::WriteHtmlExtra(THtmlLines& lines) {
  // The null test comes first, so the trigger is not asked for without a window.
  InstrumentWebMap(*this, lines, AnalyserForm,
                   AnalyserForm && AnalyserForm->GetTriggerIndex() == 0);
}

void TFP_Analyser::HandleWebAction(int code) {
  // Codes that the shared instrument function does not take go on to the base class.
  if (!InstrumentWebAction(AnalyserForm, code)) TFP_Element::HandleWebAction(code);
}

void TFP_Analyser::ApplyWebSubmit(const std::string& text) {
  TMyAnalyser* f = AnalyserForm;
  if (!f || text.empty()) return;
  // The letter picks the list and the number the entry: "K2" has the number 2 and switches to the
  // external clock.
  int n = WebValueNumber(text);
  auto pick = [n](TFormList& l) { l.ItemIndex = n >= 0 && n <= l.Last() ? n : -1; };
  switch (text[0]) {
    case 'I': pick(f->CB_TimeBase); break;
    case 'K':
      if (n == 0) f->RB_SystemClick();
      if (n == 1) f->RB_TimeClick();
      if (n == 2) f->RB_ExtClick();
      break;
    case 'S': pick(f->CB_Systemtakt); break;
    case 'T':
      pick(f->TriggerCombo);
      // Setting the index alone does not tell the window, so the trigger's change handler is
      // called as well.
      f->TriggerComboChange();
      break;
    default: break;
  }
  // The element and the docked window are separate, so each is repainted.
  Invalidate();
  f->Invalidate();
}
