#pragma once
// What the scope and the analyser blocks share: each owns a floating instrument form, docks it
// into its element when the element is linked (dropping it when unlinked), names the form after
// its own number and keeps the form's print settings for its record.
#include <memory>
#include <string>
#include <vector>

#include "blocks/panel/BT_Front.h"
#include "services/Translate.h"

// The print settings a block stores for its form; copied and recorded by name.
struct TBlockPrintSettings {
  Extended PrintZoom = 0;
  std::vector<std::string> PrintComment;
  std::string PrintHeadline;
  int PrintZoomPos = 0;
  bool PrintBlackWhite = false, PrintCentre = false;
  int PrinterIndex = 0, PrintOrientation = 0;
  bool PrintBackground = false;
  int PageOriginX = 0, PageOriginY = 0, PreviewOffsetX = 0, PreviewOffsetY = 0;
};

// `Docked` is the element's pointer to the form it shows, `Dock` its setter.
template <class Form, class Elem, Form* Elem::*Docked, void (Elem::*Dock)(Form*)>
class TBTInstrument : public TBTFront, public TBlockPrintSettings {
public:
  // The form's caption is the block's type name in the language, then "[number]".
  struct TCaption {
    const char *De, *En, *Fr;
  };

  Form* InstrumentForm() const { return form_.get(); }
  Elem* InstrumentElement() const { return ElementAs<Elem>(); }

  void UpdateFormCaption() {
    if (form_)
      form_->Caption = std::string(ByLanguage(caption_.De, caption_.En, caption_.Fr)) + " [" +
                       std::to_string(Number) + "]";
  }
  // The stored settings onto the form.
  virtual void ApplyToForm() = 0;

  void SetElement(TFP_Element* element) override {
    if (Elem* old = InstrumentElement())
      if (old != element && old->*Docked == form_.get()) (old->*Dock)(nullptr);
    TBTFront::SetElement(element);
    if (!element) {
      form_.reset();
      return;
    }
    if (!form_) {
      form_ = std::make_unique<Form>();
      UpdateFormCaption();
      ApplyToForm();
    }
    if (Elem* e = InstrumentElement()) {
      (e->*Dock)(form_.get());
      FormDocked(*e);
    }
  }
  void Renumbered() override { UpdateFormCaption(); }

protected:
  TBTInstrument(const TBlockClass& row, TCaption caption) : TBTFront(row), caption_(caption) {}
  // After the form went into the element.
  virtual void FormDocked(Elem&) {}

  std::unique_ptr<Form> form_;

private:
  TCaption caption_;
};
