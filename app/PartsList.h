#pragma once
// The parts list of a circuit as plain text: per library page the blocks of the board counted
// by class (gates and converters also by their number of inputs or outputs), then the macros by
// name, optionally with their contents and with group headlines.
#include <memory>
#include <string>
#include <vector>

#include "app/LibraryPages.h"

class TBauteil;
class TPlatine;

class PartsListBuilder {
public:
  // Reads every page of `pages` whose file exists in `libraryFolder` (native, with "/").
  PartsListBuilder(const std::vector<TBiboPage>& pages, const std::string& libraryFolder);
  ~PartsListBuilder();

  bool DetailedMacros = false;  // "Makros aufschlüsseln": list the contents of macros
  bool GroupHeadlines = false;  // "Gruppenüberschriften"

  // Appends the lines of `board`, each after `indent` blanks.
  void Build(TPlatine& board, int indent, std::vector<std::string>& lines) const;

private:
  struct Page {
    std::string Name;
    std::vector<std::unique_ptr<TBauteil>> Samples;
  };
  std::vector<Page> pages_;
};
