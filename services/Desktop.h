#pragma once
// The desktop as the layers below the application see it: message boxes, the status line, the
// message pump, the pointer, the printer, and the dialogs and widget-side services of block,
// element and device classes. The main window implements it once and installs itself; tests
// install a scripted one (tests/support/ScriptedDesktop.h). Without either the headless default
// answers: notices go nowhere, questions are answered No, the status line, the pump and the
// pointer do nothing, nothing prints, and a dialog nobody shows returns the result its caller
// names.
//
// Dialogs are keyed on the model they edit: the widget side registers
//   desktop.SetDialog<THexEditorModel>(&RunHexEditorDialog);
// and the model's class runs it with
//   int result = Desktop().RunDialog(model, /* when none is registered */ 0);
// What else only the widget side can do for a model (paint an element into a picture file, write
// text onto a bitmap) is registered and run the same way, on a small request model. What only it
// can make (a media player's back end) is registered as a maker:
//   desktop.SetMaker<TMediaBackend>([] { return std::make_unique<TQtMediaBackend>(); });
//   std::unique_ptr<TMediaBackend> backend = Desktop().Make<TMediaBackend>();  // nil: none
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

class TPropDialog;
class TPrinterSeam;
struct TFont;
struct TSize;

// A point on the screen, in screen pixels.
struct TScreenPoint {
  int X = 0, Y = 0;
};

enum class TUserPromptKind { Error, Question };

// The message boxes of the front panel: an icon, and OK or Yes/No.
enum class TPromptIcon { None, Information, Warning, Question };
enum class TPromptButtons { Ok, YesNo };
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

class TDesktop {
public:
  virtual ~TDesktop() = default;

  // ---- prompts (texts are Windows-1252) ----
  // A notice of a value that cannot be taken, or a yes/no question; true for Yes.
  virtual bool Prompt(const std::string& text, TUserPromptKind kind) { return false; }
  // A warning titled `title` (a vendor driver that is missing).
  virtual void Warning(const std::string& title, const std::string& text) {}
  // Help that cannot be shown says why.
  virtual void HelpFailure(const std::string& text) {}
  // A front-panel message box: mrYes / mrNo for Yes/No, mrOk (1) for a notice. Headless:
  // questions are answered No, notices are not shown.
  virtual int Message(const std::string& caption, const std::string& text, TPromptIcon icon,
                      TPromptButtons buttons);

  // ---- the status line (device faults) ----
  virtual void Status(const std::string& text) {}
  // ---- the hint box of the front-panel window: a text to show, or an empty text to hide it ----
  virtual void PanelHint(const std::string& text) {}

  // ---- text measurement: the extent of `text` in `font` as the views draw it; false where
  // nothing draws (headless) ----
  virtual bool MeasureText(const TFont& font, const std::string& text, TSize& extent) {
    return false;
  }

  // ---- message pump: lets pending window messages run inside a busy wait ----
  virtual void ProcessMessages() {}
  // ---- every turn of a device's busy wait, also while window messages are off: whoever runs
  // the circuit on simulated time moves its clock on here, so that the wait ends ----
  virtual void BusyWaitTurn() {}

  // ---- the warning sound; headless: silent ----
  virtual void Beep() {}
  // ---- the screen pointer, for elements that put it back where a drag began. Headless, and
  // where the window system cannot move it: (0, 0), and moving or hiding does nothing ----
  virtual TScreenPoint PointerPosition() { return {}; }
  virtual void MovePointer(TScreenPoint p) {}
  // Hides (false) or shows (true) the pointer, for drags that move it invisibly.
  virtual void ShowPointer(bool visible) {}

  // ---- a window message (command, value) to the program's own window; nothing receives one on
  // this system ----
  virtual void PostWindowMessage(int command, int32_t value) {}

  // ---- the printer: null where nothing can be printed (headless) ----
  virtual TPrinterSeam* Printer() { return nullptr; }

  // ---- before an editing change of a front panel while the project has unsaved changes (the
  // place of an undo snapshot); headless and in the program: nothing ----
  virtual void BeforePanelEdit() {}

  // ---- the property dialogs of block, element and device classes ----
  // The shared one (Default_Dlg) and a fresh one (NewPropDialog); headless: none.
  virtual TPropDialog* SharedPropDialog();
  virtual std::unique_ptr<TPropDialog> FreshPropDialog();

  // ---- dialogs by the model they edit ----
  template <class M>
  void SetDialog(std::function<int(M&)> run) {
    if (!run) {
      dialogs_.erase(typeid(M));
      return;
    }
    dialogs_[typeid(M)] = [run = std::move(run)](void* model) {
      return run(*static_cast<M*>(model));
    };
  }
  // Shows the dialog of `model` modally and returns its result; `none` when no dialog is
  // registered for the model's type.
  template <class M>
  int RunDialog(M& model, int none) {
    const TDialogRunner* run = FindDialog(typeid(M));
    return run ? (*run)(&model) : none;
  }
  template <class M>
  bool HasDialog() {
    return FindDialog(typeid(M)) != nullptr;
  }

  // ---- what only the widget side makes, by the type it makes ----
  template <class T>
  void SetMaker(std::function<std::unique_ptr<T>()> make) {
    if (!make) {
      dialogs_.erase(typeid(TMade<T>));
      return;
    }
    dialogs_[typeid(TMade<T>)] = [make = std::move(make)](void* made) {
      static_cast<TMade<T>*>(made)->Object = make();
      return 1;
    };
  }
  // A new object from the registered maker; nil when none is registered (headless).
  template <class T>
  std::unique_ptr<T> Make() {
    TMade<T> made;
    RunDialog(made, 0);
    return std::move(made.Object);
  }
  // Whether a maker is registered (its object may still be nil).
  template <class T>
  bool HasMaker() {
    return HasDialog<TMade<T>>();
  }

  using TDialogRunner = std::function<int(void* model)>;
  // The registered runner of a model type; nil for none.
  virtual const TDialogRunner* FindDialog(std::type_index model) const {
    auto it = dialogs_.find(model);
    return it == dialogs_.end() ? nullptr : &it->second;
  }

private:
  // What a maker hands back; its runner is kept with the dialogs.
  template <class T>
  struct TMade {
    std::unique_ptr<T> Object;
  };
  std::unordered_map<std::type_index, TDialogRunner> dialogs_;
};

// The installed desktop, or the headless default.
TDesktop& Desktop();
// Installs `desktop` (nil: the headless default); returns the one installed before, nil for the
// default.
TDesktop* SetDesktop(TDesktop* desktop);

// Shortcuts of the prompts.
void ShowUserError(const std::string& text);
bool AskUserYesNo(const std::string& text);
