/*
 * Edits a list of slide paths behind a grid whose row 0 is the header, so grid row n stands for
 * `Slides[n - 1]`. Adding, deleting and moving take the same path: change `Slides`, rebuild the
 * cells with `RefreshGrid`, then call `SelectRow` to settle `Row`, the button states and the
 * preview file. `RefreshGrid` touches neither `Row` nor `PreviewFile`, so code that changes the
 * tray has to select a row afterwards.
 */
#include "panel/controls/DLG_Projektor.h"

#include <algorithm>
#include <utility>

#include "platform/Cp1252.h"
#include "services/Translate.h"

namespace {
// Text of the current language from German, English and French.
std::string L(const char* de, const char* en, const char* fr) {
  // Language numbers other than 1 and 2 fall back to German.
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return en;
    case 2: return fr;
    default: return de;
  }
}

// The file name without its folder ("\" or "/").
std::string BareName(const std::string& path) {
  // Either separator counts, whichever comes last: "a\b/c.bmp" gives "c.bmp".
  size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? path : path.substr(p + 1);
}
}  // namespace

TProjektor_Dlg::TProjektor_Dlg()
    : Caption(L("Diaprojektor", "Slide projector", "Projecteur images")),
      HintCaption(L("Hinweistext", "Hint", "Commentaire")),
      PreviewCaption(L("Vorschau", "Preview", "Vue pr\xE9liminaire")),
      TrayCaption(L("Bildermagazin", "Slide tray", "Edition projecteur")),
      OkCaption("&OK"),
      CancelCaption(L("&Abbrechen", "&Cancel", "&Annuler")),
      DeleteCaption(L("Bild &l\xF6schen", "&Delete slide", "&Effacer image")),
      AddCaption(L("Bild hin&zuf\xFCgen", "&Add slide", "&Ajouter image")),
      UpCaption(L("Bild nach oben", "Slide &up", "&Monter image")),
      DownCaption(L("Bild nach unten", "Slide &down", "&Descendre image")),
      EditableCaption(L("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time",
                        "&Modifiable en mode-RUN")) {}

void TProjektor_Dlg::Show() {
  Row = 1;
  RefreshGrid();
  SelectRow(1);
}

void TProjektor_Dlg::RefreshGrid() {
  UpdateButtons();
  PreviewVisible = !Slides.empty();
  Cells.clear();
  Cells.push_back({L("Bild", "Slide", "Image"), L("Datei", "File", "Fichier")});
  // An empty tray still gets a row 1, holding only a message, so the number of cell rows does not
  // tell how many slides there are.
  if (Slides.empty()) {
    Cells.push_back({"", L("keine Bilder geladen", "No slides loaded",
                           "Aucune image charg\xE9"
                           "e")});
    return;
  }
  for (size_t i = 0; i < Slides.size(); ++i)
    Cells.push_back({std::to_string(i + 1), cp1252::Lower(BareName(Slides[i]))});
}

void TProjektor_Dlg::UpdateButtons() {
  DeleteEnabled = !Slides.empty();
  // With an empty tray and `Row` 1 both comparisons fail, so both move buttons are off.
  UpEnabled = Row > 1;
  DownEnabled = Row < (int)Slides.size();
}

void TProjektor_Dlg::SelectRow(int row) {
  Row = std::max(1, row);
  UpdateButtons();
  // `Row` is held at 1 or more but has no upper limit here; a row without a slide clears the
  // preview.
  PreviewFile = Row <= (int)Slides.size() ? Slides[(size_t)Row - 1] : std::string();
}

void TProjektor_Dlg::AddSlide(const std::string& file) {
  if (file.empty()) return;
  Slides.push_back(file);
  RefreshGrid();
  SelectRow((int)Slides.size());
}

void TProjektor_Dlg::DeleteSlide() {
  if (Row < 1 || Row > (int)Slides.size()) return;
  Slides.erase(Slides.begin() + (Row - 1));
  // With three slides and row 3 deleted, min(3, max(1, 2)) selects row 2; when the only slide
  // goes, the row stays 1.
  RefreshGrid();
  // The slide now in that row (the last one when the deleted slide was the last).
  SelectRow(std::min(Row, std::max(1, (int)Slides.size())));
}

void TProjektor_Dlg::MoveUp() {
  if (Row <= 1 || Row > (int)Slides.size()) return;
  std::swap(Slides[(size_t)Row - 1], Slides[(size_t)Row - 2]);
  // The selection follows the moved slide: from row 3, entries 2 and 1 are swapped and row 2 is
  // selected.
  --Row;
  RefreshGrid();
  SelectRow(Row);
}

void TProjektor_Dlg::MoveDown() {
  if (Row < 1 || Row >= (int)Slides.size()) return;
  std::swap(Slides[(size_t)Row - 1], Slides[(size_t)Row]);
  ++Row;
  RefreshGrid();
  SelectRow(Row);
}
