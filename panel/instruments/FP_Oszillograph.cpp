/*
 * Connects the oscilloscope form docked in a panel element to hotkeys, property dialog, settings
 * file and web page. The element keeps no scope state of its own: each path reads or changes the
 * form's lists and values through the one ScopeForm pointer, which SetScopeForm must set first.
 * Without a form, hotkeys, saving and web submits do nothing. Hotkeys and web submits change a
 * list index and then call the form's matching change handler, while loading sets indices and
 * values directly.
 */
#include "panel/instruments/FP_Oszillograph.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>

#include "core/Geometry.h"
#include "panel/instruments/Oszillograph.h"
#include "services/IniFile.h"
#include "services/Translate.h"

// A label's position in this list is its action number: position 0 is the entry without an action,
// and "= TGS" at position 7 is case 7 in RunAction.
TFP_Scope::TFP_Scope()
    : TInstrumentElement(Row,
                         {" ---", "= A+", "= A-", "= B+", "= B-", "= T+", "= T-", "= TGS", "= TGD",
                          "= TRG", "= PRT"},
                         10) {}

// The pointer is stored before docking, so DockedForm already returns the new form while DockForm
// runs. Passing null only clears the pointer.
void TFP_Scope::SetScopeForm(TOscillograph* form) {
  ScopeForm = form;
  if (form) DockForm(*form);
}

TInstrumentForm* TFP_Scope::DockedForm() const { return ScopeForm; }

// Odd actions 1, 3 and 5 move a list one entry towards its start, and 2, 4 and 6 one towards its
// end. "= A+" therefore lowers the index of the range list. At either end the index stays put, but
// the change handler still runs.
void TFP_Scope::RunAction(int action) {
  TOscillograph* f = ScopeForm;
  if (!f) return;
  switch (action) {
    case 1:
      if (f->RangeACombo.ItemIndex > 0) --f->RangeACombo.ItemIndex;
      f->RangeAComboChange();
      break;
    case 2:
      if (f->RangeACombo.ItemIndex < f->RangeACombo.Last()) ++f->RangeACombo.ItemIndex;
      f->RangeAComboChange();
      break;
    case 3:
      if (f->RangeBCombo.ItemIndex > 0) --f->RangeBCombo.ItemIndex;
      f->RangeBComboChange();
      break;
    case 4:
      if (f->RangeBCombo.ItemIndex < f->RangeBCombo.Last()) ++f->RangeBCombo.ItemIndex;
      f->RangeBComboChange();
      break;
    case 5:
      if (f->CB_TimeBase.ItemIndex > 0) --f->CB_TimeBase.ItemIndex;
      f->CB_TimeBaseChange();
      break;
    case 6:
      if (f->CB_TimeBase.ItemIndex < f->CB_TimeBase.Last()) ++f->CB_TimeBase.ItemIndex;
      f->CB_TimeBaseChange();
      break;
    case 7: {
      // Steps through the trigger list and wraps round: with three entries (Last() is 2) the index
      // goes 0, 1, 2, 0. An index of -1, no selection, moves to 0.
      int i = f->TriggerCombo.ItemIndex + 1;
      f->TriggerCombo.ItemIndex = i > f->TriggerCombo.Last() ? 0 : i;
      f->TriggerComboChange();
      break;
    }
    case 8: f->TriggerBtnClick(); break;
    case 9: f->SB_StartClick(); break;
    default: break;
  }
  // Runs for every action number, including 10, which has no case above because printing happens
  // on key release.
  f->Invalidate();
}

const TFieldTable<TFP_Scope>& TFP_Scope::Fields() {
  using F = TFieldOf<TFP_Scope>;
  using T = TFP_Scope;
  // Built on the first call and then shared. The client size is staged: it is checked first and
  // applied by the last function, not by the single fields.
  static const TFieldTable<TFP_Scope> table{
      {
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          // The window's colour style, when the scope has its window.
          F::DialogOnly(
              "FarbStil", [](const T& t) { return t.ScopeForm ? (int)t.ScopeForm->FarbStil : 0; },
              [](T& t, int v) {
                // Limits the value to the three styles the row offers, so 5 becomes 2 and -1
                // becomes 0. Without a form the value is dropped, and the getter shows 0.
                if (t.ScopeForm) t.ScopeForm->SetFarbStil((TFarbStil)std::clamp(v, 0, 2));
              })
              .ComboRow("Anzeige", {"Blau", "Gr\xFCn", "Gelb"}, 80),
          F::DialogOnly("Hint", &T::Hint, &T::SetHint).TextRow("Hinweistext", 0, 200),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) { SetStagedClientSize(t, s); }};
  return table;
}

const TElementFields* TFP_Scope::ClassFields() const { return ElementFields<TFP_Scope>(); }

int TFP_Scope::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFP_Scope> rows(*this, Fields());
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "FarbStil");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // Edits reach the element and its form only here, after OK; any other result leaves them as they
  // were.
  if (result == mrOk) rows.Commit();
  Invalidate();
  return result;
}

namespace {
// The keys a section must hold to count as complete. Keep them in step with SaveSettings: a name
// listed here but not written there makes every check in LoadSettings fail.
const char* const kScopeKeys[] = {"TimebaseIndex", "TriggerSignal", "TriggerPositiv", "RangeAIndex",
                                  "RangeBIndex",   "ToolsVisible",  "Triggervoltage"};
}  // namespace

void TFP_Scope::SaveSettings(TIniFile& ini, const std::string& prefix) {
  TOscillograph* f = ScopeForm;
  if (!f) return;
  std::string s = SettingsSection(prefix);
  ini.WriteInteger(s, "TimebaseIndex", f->CB_TimeBase.ItemIndex);
  ini.WriteInteger(s, "TriggerSignal", f->GetTriggerIndex());
  ini.WriteBool(s, "TriggerPositiv", f->TriggerPositiv);
  ini.WriteInteger(s, "RangeAIndex", f->RangeACombo.ItemIndex);
  ini.WriteInteger(s, "RangeBIndex", f->RangeBCombo.ItemIndex);
  ini.WriteBool(s, "ToolsVisible", f->ToolsVisible);
  ini.WriteFloat(s, "Triggervoltage", f->TriggerLevel);
}

// With checkOnly set, this only reports whether all the keys exist and changes nothing. Otherwise
// each read uses the form's present value as its default, so a missing key leaves that setting
// alone.
bool TFP_Scope::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string s = SettingsSection(prefix);
  if (checkOnly) {
    for (const char* k : kScopeKeys)
      if (!ini.ValueExists(s, k)) return false;
    return true;
  }
  TOscillograph* f = ScopeForm;
  if (!f) return true;
  // An index outside the list becomes -1, no selection: with ten entries, a stored 12 gives -1 and
  // a stored 9 is kept.
  auto pick = [](TFormList& l, int i) { l.ItemIndex = i >= 0 && i <= l.Last() ? i : -1; };
  pick(f->CB_TimeBase, ini.ReadInteger(s, "TimebaseIndex", f->CB_TimeBase.ItemIndex));
  f->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", f->GetTriggerIndex()));
  f->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", f->TriggerPositiv));
  pick(f->RangeACombo, ini.ReadInteger(s, "RangeAIndex", f->RangeACombo.ItemIndex));
  pick(f->RangeBCombo, ini.ReadInteger(s, "RangeBIndex", f->RangeBCombo.ItemIndex));
  f->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", f->ToolsVisible));
  f->TriggerLevel = ini.ReadFloat(s, "Triggervoltage", f->TriggerLevel);
  // Both list indices must be in place by now, because the ranges are derived from them.
  f->SetRangeA(TOscillograph::RangeFromIndex(f->RangeACombo.ItemIndex));
  f->SetRangeB(TOscillograph::RangeFromIndex(f->RangeBCombo.ItemIndex));
  return true;
}

// ---- web ----

void TFP_Scope::WriteHtmlPage(THtmlLines& lines) {
  TOscillograph* f = ScopeForm;
  if (!RuntimeEditable || !f) return WriteHtmlBlock(lines);
  std::string field = FormFieldName(*this);
  BeginInstrumentWebForm(lines, *this);
  WriteHtmlSelect(lines, f->TriggerCombo, 'T', field);
  // The level box carries no letter of its own, unlike the lists, whose letters T, I, A and B
  // match the cases in ApplyWebSubmit. It is one and a half times as wide as the trigger list: 80
  // pixels there give 120 here.
  lines.push_back("<input style=\"width:" +
                  std::to_string((int)RoundHalfEven(1.5L * f->TriggerCombo.Bounds.Width())) +
                  "px;\" name=\"" + HtmlEscape(field) +
                  "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" +
                  HtmlEscape(FormatValue(f->TriggerLevel)) + "\"> " +
                  HtmlEscape(f->SchwelleBtn.Hint) + "</BR>");
  WriteHtmlSelect(lines, f->CB_TimeBase, 'I', field);
  lines.push_back("<HR>");
  WriteHtmlSelect(lines, f->RangeACombo, 'A', field);
  WriteHtmlSelect(lines, f->RangeBCombo, 'B', field);
  EndInstrumentWebForm(lines);
}

void TFP_Scope::WriteHtmlExtra(THtmlLines& lines) {
  // The form is tested before its trigger index is read, so an element without a form passes null
  // and false.
  InstrumentWebMap(*this, lines, ScopeForm, ScopeForm && ScopeForm->GetTriggerIndex() == 1);
}

void TFP_Scope::HandleWebAction(int code) {
  // Codes the instrument handler does not take go straight to TFP_Element.
  if (!InstrumentWebAction(ScopeForm, code)) TFP_Element::HandleWebAction(code);
}

// The first character selects the target list and the number in the text is the new index. Text
// starting with anything else is the trigger level, so "2.5" sets the level to 2.5. Empty text is
// turned away first because text[0] is read below.
void TFP_Scope::ApplyWebSubmit(const std::string& text) {
  TOscillograph* f = ScopeForm;
  if (!f || text.empty()) return;
  int n = WebValueNumber(text);
  auto pick = [n](TFormList& l) { l.ItemIndex = n >= 0 && n <= l.Last() ? n : -1; };
  switch (text[0]) {
    case 'A':
      pick(f->RangeACombo);
      f->RangeAComboChange();
      break;
    case 'B':
      pick(f->RangeBCombo);
      f->RangeBComboChange();
      break;
    case 'I':
      pick(f->CB_TimeBase);
      f->CB_TimeBaseChange();
      break;
    case 'T':
      pick(f->TriggerCombo);
      f->TriggerComboChange();
      break;
    default: f->TriggerLevel = (double)ParseValue(text);
  }
  Invalidate();
  f->Invalidate();
}
