// Writes the program's help from the registered classes: per language ("de", "en", "fr") one
// HTML page per help context and an index, into OUT_DIR/<language>/. Pages of a former run that
// the classes no longer make are removed.
//
//   make-help-pages OUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/ClassRegistration.h"
#include "app/HelpPages.h"
#include "app/ProjectFile.h"
#include "panel/framework/Design.h"
#include "services/Globals.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-help-pages OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  RegisterAllClasses();
  // The front panel registers its nested panels when it is made; the help names them too.
  RegisterDesignClass();
  ProgramSettings().ProgramDir.clear();
  const char* folders[] = {"de", "en", "fr"};
  for (int lang = 0; lang < 3; ++lang) {
    const std::filesystem::path dir = out / folders[lang];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, html] : MakeHelpPages(lang)) {
      std::string error;
      std::vector<uint8_t> bytes(html.begin(), html.end());
      if (!WriteBytesAtomic((dir / name).string(), bytes, error)) {
        std::fprintf(stderr, "make-help-pages: %s\n", error.c_str());
        return 1;
      }
    }
  }
  return 0;
}
