#pragma once
// The project as the main window holds it: the main board (and the board shown), the root
// design of the front-panel window (and the design receiving new elements), and the
// front-panel window's own record. It writes and reads the project file's sections and is the
// boards' element host: it creates a block's front-panel element when the block is read and
// writes the element's placement behind the block's record.
#include <functional>
#include <string>

#include "app/ProjectFile.h"
#include "core/ElementHost.h"

class TPlatine;
class TDesign;
class TFP_Element;
class TIOBauteil;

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

  // ---- ElementHost ----
  void BlockRead(TPlatine& board, TIOBauteil& block, TStream& stream, TReader& reader,
                 uint8_t fileVersion) override;
  void WriteElement(TPlatine& board, TIOBauteil& block, TStream& stream,
                    TWriter& writer) override;
  void BlockRemoving(TPlatine& board, TIOBauteil& block) override;
  void MacroRead(MacroBlock& macro, TStream& stream, TReader& reader, TPlatine& board) override;
  void NameElement(TIOBauteil& block, const std::string& name) override;

  // Deletes every item of a board (blocks take their elements with them).
  static void DeleteAllItems(TPlatine& board);
};
