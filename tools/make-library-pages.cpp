// Writes the library's page files from the registered classes: every page of the page table,
// each with one sample of every class it offers that this build registers (a page whose classes
// do not exist yet holds what exists, possibly nothing).
//
//   make-library-pages OUT_DIR
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/ClassRegistration.h"
#include "app/LibraryPages.h"
#include "app/ProjectFile.h"
#include "core/Bauteil.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-library-pages OUT_DIR\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  RegisterAllClasses();
  // Samples whose default file lies beside the program name it relative to the program folder,
  // never this build's folder: the pages are installed elsewhere.
  ProgramSettings().ProgramDir.clear();
  std::set<std::string> done;
  for (const TBiboPage& page : InitLibraryPages()) {
    if (!done.insert(cp1252::Upper(page.FileName)).second) continue;
    std::vector<std::unique_ptr<TBauteil>> samples = MakeLibraryPageSamples(page.FileName);
    std::vector<TBauteil*> items;
    for (auto& s : samples) items.push_back(s.get());
    std::string error;
    if (!WriteBytesAtomic((out / page.FileName).string(), WriteLibraryPage(items), error)) {
      std::fprintf(stderr, "make-library-pages: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
