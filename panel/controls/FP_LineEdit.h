#pragma once
// The common part of the one-line input elements: an edit field over the element's inner area and
// an accept button at its right edge, both painted and operated by the element itself. Typed text
// is pending (the edit's background shows the inverse of the text colour) until the user accepts
// it with RETURN, the button or by leaving the field; the class then takes it over
// (`AcceptInput`) and fires `OnSetWert`.
#include <functional>
#include <string>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

class TLineEditElement : public TFP_Element {
public:
  // Fired each time a value is taken over; the sender is the element.
  std::function<void(TFP_Element*)> OnSetWert;
  TColor TextColor = RGB(0, 255, 255);  // $FFFF00

  // The edit's text as shown, its caret, and its colours.
  const std::string& EditText() const { return text_; }
  // Sets the text (the caret goes to its end); a change marks the entry as pending.
  void SetEditText(const std::string& text);
  int Caret() const { return caret_; }
  TColor EditColor() const { return editColor_; }
  TColor EditFontColor() const { return editFontColor_; }

  // Takes the edit text over and fires `OnSetWert`.
  virtual void AcceptInput() = 0;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;

  // The edit field and the accept button in element coordinates.
  TRect EditRect() const;
  TRect ButtonRect() const;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void FocusChanged(bool focused) override;
  void Paint(TCanvas& canvas) override;
  void SetHintergrundFarbe(TColor c) override;

protected:
  explicit TLineEditElement(const TElementClass& row);
  // The edit shows the accepted state: background and text colour of the element.
  void ShowAccepted();
  // A key other than RETURN arrives in the edit (before it is typed).
  virtual void OtherKeyDown(uint16_t key) {}
  // The element record's common part. Files of versions 40 to 42 stored the bevel one wider.
  void BaseRecord(TRecordFields& f);
  void FireSetWert() {
    if (OnSetWert) OnSetWert(this);
  }

private:
  void TextChanged();
  std::string text_;
  int caret_ = 0;
  TColor editColor_ = 0, editFontColor_ = RGB(0, 255, 255);
};
