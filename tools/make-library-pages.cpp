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
#include "core/ClassRegistry.h"
#include "platform/Cp1252.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-library-pages OUT_DIR\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  RegisterAllClasses();
  const TCircuitClassRegistry& reg = CircuitClasses();
  std::set<std::string> done;
  for (const TBiboPage& page : InitLibraryPages()) {
    if (!done.insert(cp1252::Upper(page.FileName)).second) continue;
    std::vector<std::string> names = LibraryPageClasses(page.FileName);
    for (const TBlockClass* row : reg.Rows())
      if (row->LibraryPage && cp1252::SameText(row->LibraryPage, page.FileName)) {
        bool listed = false;
        for (const std::string& n : names) listed = listed || cp1252::SameText(n, row->Name);
        if (!listed) names.push_back(row->Name);
      }
    std::vector<std::unique_ptr<TBauteil>> samples;
    std::vector<TBauteil*> items;
    for (const std::string& n : names) {
      if (!reg.IsRegistered(n)) continue;
      // A class whose description names another page is offered there only.
      const TBlockClass* row = reg.FindRow(n);
      if (row && row->LibraryPage && !cp1252::SameText(row->LibraryPage, page.FileName)) continue;
      samples.push_back(reg.Create(n));
      items.push_back(samples.back().get());
    }
    std::string error;
    if (!WriteBytesAtomic((out / page.FileName).string(), WriteLibraryPage(items), error)) {
      std::fprintf(stderr, "make-library-pages: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
