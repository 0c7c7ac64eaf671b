#pragma once
// The project as the main window holds it: the main board (and the board shown), the root
// design of the front-panel window (and the design receiving new elements), and the
// front-panel window's own record. It writes and reads the project file's sections and is the
// boards' element host: it creates a block's front-panel element when the block is read and
// writes the element's placement behind the block's record.
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "app/ProjectFile.h"
#include "core/ElementHost.h"

class TPlatine;
class TDesign;
class TFP_Element;
class TIOBauteil;
class TMakro;

// The front-panel window's part of a project.
class PanelWindowRecord {
public:
  virtual ~PanelWindowRecord() = default;
  // The window's record, behind the design section.
  virtual void WriteToProject(TStream& stream, TWriter& writer) = 0;
  virtual void ReadFromProject(TStream& stream, TReader& reader, uint8_t fileVersion) = 0;
  // A new project: elements gone, title, tabs and options back to their defaults (AutoSave
  // on), edit mode, no settings file name.
  virtual void ResetForNewProject() = 0;
  // While set, the record is written with the window at (0, 0) (for the save question).
  bool WithoutPosition = false;
};

class MainProject : public ProjectContent, public ElementHost {
public:
  MainProject(TPlatine& mainBoard, TDesign& rootDesign);
  ~MainProject() override;

  TPlatine& MainBoard;
  TPlatine* ActiveBoard;
  TDesign& RootDesign;
  TDesign* CurrentDesign;
  PanelWindowRecord* Window = nullptr;
  // A block's element was created and linked (class-specific set-up of the element's view).
  std::function<void(TIOBauteil& block, TFP_Element& element)> OnElementCreated;

  // ---- ProjectContent ----
  bool IsEmpty() const override;
  void Clear() override;
  void Write(TStream& stream, TWriter& writer, bool macroFile) override;
  void Read(TStream& stream, TReader& reader, uint8_t fileVersion) override;
  void WriteForComparison(TStream& stream, TWriter& writer, bool macroFile) override;

  // ---- ElementHost ----
  void BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                 uint8_t fileVersion) override;
  void WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream, TWriter& writer) override;
  void BlockRemoving(TPlatine& board, TIOBauteil& block) override;
  void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) override;
  void NameElement(TIOBauteil& block, const std::string& name) override;

  MacroPanelPlacement PrepareMacroPanelWrite(MacroBlock& macro) override;
  void WriteMacroDesign(MacroBlock& macro, TStream& stream, TWriter& writer) override;
  void ApplyMacroPanel(MacroBlock& macro, const MacroPanelPlacement& placement, int layout,
                       bool fromFile) override;

  // The element of a block that has an element class, on the current design, named and linked
  // as when the block is read.
  TFP_Element& CreateElementFor(TIOBauteil& block);

  // Deletes every item of a board (blocks take their elements with them).
  static void DeleteAllItems(TPlatine& board);

  // ---- macros ----
  // The inner boards of every macro of the project; the project owns them.
  std::vector<std::unique_ptr<TPlatine>> InnerBoards;
  // Inner boards read from now on get their wiring normalised (the editor; tools keep files
  // exactly as stored).
  bool NormalizeMacros = false;
  // A macro got its inner board and sub-panel (the main window binds its requests).
  std::function<void(TMakro& macro)> OnMacroCreated;
  // An inner board is about to be freed with its macro (the main window closes its tab).
  std::function<void(TPlatine& inner)> OnInnerBoardRemoving;
  // Builds or fills a macro from a stream positioned at its inner circuit: sub-panel on the
  // current design, inner board read with the sub-panel current, pins from the connectors.
  // Without `macro` a new one named after `fileName` is made and appended to `parent`.
  TMakro* LoadMacro(TMakro* macro, TStream& stream, const std::string& fileName,
                    uint8_t fileVersion, TPlatine& parent, TReader& reader);
  // Reads a macro file as one new macro on `board`. A damaged file adds nothing: the error is
  // thrown on (EReadError, or the registry's error).
  TMakro* ImportMacroFile(const std::string& fileName, TPlatine& board);
  // The macro's pin count and names follow the connectors of its inner board.
  static void UpdateMacroPins(TMakro& macro);
  // The sub-panel's title: "Makro: " + the macro's name, 17 characters at most.
  static void TitleSubPanel(TMakro& macro);
  // A macro's sub-panel is shown exactly when it holds elements, up to the main board.
  void UpdateMacroPanels(TPlatine& board);
  // Macro files nest macros inside macros; deeper than this is a damaged file.
  static constexpr int kMaxMacroDepth = 32;

private:
  uint8_t fileVersion_ = 44;  // version of the file being read (inner circuits of file streams)
  int macroDepth_ = 0;
};
