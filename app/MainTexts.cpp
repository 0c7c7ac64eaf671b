/*
 * Supplies the main window's menu captions, tool hints and button labels in German, English and
 * French from one constant table. A caller walks all rows with `MainWindowTexts` or fetches one by
 * component name with `FindMainWindowText`, then passes the row to `MainWindowText`, which picks
 * the text for the language set in the program settings. The configuration menu's items are not in
 * the table: their captions and hints are put together from `Translate`, with the German text as
 * the key. Nothing is cached, so after a change of language the texts have to be fetched again.
 */
#include "app/MainTexts.h"

#include <array>

#include "services/Translate.h"

namespace {

using K = TMainWindowText;

// Non-ASCII letters are Windows-1252 escapes; a literal is split where an escape would run on
// into a following hex digit.
const TMainWindowText kTexts[] = {
    // File
    {"Datei1", K::Caption, "&Datei", "&File", "&Fichier"},
    {"DateiNeuBtn", K::Caption, "&Neu", "&New", "&Nouveau"},
    {"ffnen2", K::Caption, "\xD6&ffnen...", "&Open...", "&Ouvrir..."},
    {"Speichern1", K::Caption, "&Speichern", "&Save", "&Enregistrer"},
    {"Speichernals1", K::Caption, "Speichern &unter...", "Save &as...", "Enregistrer &sous..."},
    {"Beispiele1", K::Caption, "Beispie&le...", "Examp&les...", "E&xemples..."},
    {"Makroimportieren1", K::Caption, "&Makro importieren...", "&Import macro...",
     "&Importer une macro..."},
    {"MakroSpeichern1", K::Caption, "Als Makro s&peichern...", "Save as &macro...",
     "Sauvegarder comme une &macro..."},
    {"Compilieren", K::Caption, "&Compilieren...", "&Compile...", "&Compiler..."},
    {"Drucken1", K::Caption, "&Drucken...", "&Print...", "Im&primer..."},
    {"Beenden1", K::Caption, "&Beenden", "E&xit", "&Quitter"},
    // Edit
    {"Bearbeiten1", K::Caption, "&Bearbeiten", "&Edit",
     "\xC9&"
     "dition"},
    {"Ausschneiden1", K::Caption, "&Ausschneiden", "Cu&t", "&Couper"},
    {"Kopieren1", K::Caption, "&Kopieren", "&Copy", "Co&pier"},
    {"Einfgen1", K::Caption, "&Einf\xFCgen", "&Paste", "C&oller"},
    {"Duplizieren1", K::Caption, "D&uplizieren", "&Duplicate", "&Dupliquer"},
    {"Allesauswhlen1", K::Caption, "Alles aus&w\xE4hlen", "Select &all", "&S\xE9lectionner tout"},
    {"Lschen1", K::Caption, "&L\xF6schen", "De&lete", "&Effacer"},
    {"Nachvornesetzen1", K::Caption, "Nach &vorne setzen", "Bring to &front",
     "Mettre au premier p&lan"},
    {"Nachhintensetzen1", K::Caption, "Nach &hinten setzen", "Send to &back",
     "Mettre en &arri\xE8re-plan"},
    {"Aufrumen1", K::Caption, "Au&fr\xE4umen", "Clea&n up",
     "&\xC9"
     "claircir"},
    // Front panel
    {"Frontplatte1", K::Caption, "F&rontplatte", "F&ront panel", "&Panneau de contr\xF4le"},
    {"Eigenschaften1", K::Caption, "&Eigenschaften...", "&Properties...", "&Propri\xE9t\xE9s..."},
    {"FPAnzeigen", K::Caption, "Frontplatte &anzeigen", "&Show front panel",
     "&Afficher le panneau de contr\xF4le"},
    {"NeueFrontplatteerzeugen1", K::Caption, "&Hinzuf\xFCgen", "&Add", "A&jouter"},
    {"Lschen3", K::Caption, "&L\xF6schen", "&Delete", "&Effacer"},
    {"Drucken2", K::Caption, "&Drucken...", "P&rint...", "&Imprimer..."},
    {"Zwischenablage1", K::Caption, "&Kopieren", "&Copy", "&Copier"},
    // Options
    {"Option", K::Caption, "&Optionen", "&Options", "&Options"},
    {"Raster", K::Caption, "&Raster", "&Grid", "&Grille"},
    {"Stueckliste", K::Caption,
     "&St\xFC"
     "ckliste",
     "&Components list", "&Liste de composants"},
    {"Hinweistexte", K::Caption, "&Hinweistexte", "&Hints", "&Commentaires"},
    // Configuration (its items take their captions from the translation table)
    {"Konfiguration1", K::Caption, "&Konfiguration", "&Configuration", "&Configuration"},
    // Window
    {"Fenster1", K::Caption, "&Fenster", "&Window", "Fe&n\xEAtre"},
    {"naechstes1", K::Caption,
     "&N\xE4"
     "chstes",
     "&Next", "&Suivant"},
    {"Makrofensterschliessen1", K::Caption,
     "Makrofenster &schlie\xDF"
     "en",
     "&Close macro window", "&Fermer la fen\xEAtre macro"},
    // Help: the menu's own caption is the same in every language.
    {"Hilfe1", K::Caption, "&?", "&?", "&?"},
    {"Index", K::Caption, "&Hilfethemen...", "&Contents", "&Contenu"},
    {"UntersttzeHardware1", K::Caption, "Unterst\xFCtze Har&dware...", "Supported har&dware...",
     "Mat\xE9riel &support\xE9..."},
    // English keeps the German caption.
    {"InternetUpdate1", K::Caption, "Internet &Update...", "Internet &Update...",
     "Mise \xE0 jour &Internet..."},
    {"Forum", K::Caption, "&Support-Forum...", "&Support forum...", "&Forum d'assistance..."},
    {"Info", K::Caption, "I&nfo...", "I&nfo...", "I&nfo..."},
    // Board popup menu
    {"Ausschneiden2", K::Caption, "&Ausschneiden", "Cu&t", "&Couper"},
    {"Kopieren", K::Caption, "&Kopieren", "&Copy", "Co&pier"},
    {"Einfgen", K::Caption, "&Einf\xFCgen", "&Paste", "C&oller"},
    {"Duplizieren", K::Caption, "D&uplizieren", "&Duplicate", "&Dupliquer"},
    {"Lschen2", K::Caption, "&L\xF6schen", "De&lete", "&Effacer"},
    {"NachVorn", K::Caption, "Nach &vorne setzen", "Bring to &front", "Mettre au premier p&lan"},
    {"NachHinten", K::Caption, "Nach &hinten setzen", "Send to &back",
     "Mettre en &arri\xE8re-plan"},
    {"Tauschen", K::Caption, "&Drehen", "Fl&ip", "&Rotation"},
    {"Eigenschaften", K::Caption, "Eigen&schaften", "P&roperties", "Propr&i\xE9t\xE9s"},
    {"Bearbeiten2", K::Caption, "&Makro bearbeiten", "&Edit macro", "Editer la &macro"},
    // The help item takes the selected block's type name when the menu opens.
    {"Hilfe2", K::Caption, "Hilfe zu", "Help for", "Aide pour"},
    {"HerstellerDatenblattVertrieb1", K::Caption, "Weitere Informationen...", "More information...",
     "Plus d\xB4informations..."},
    // Quick-find popup
    {"SearchAdd", K::Caption, "Zum Projekt hinzuf\xFCgen", "Add to project", "Ajouter au projet"},
    // Developer commands, hidden: the same in every language.
    {"SaveBibo1", K::Caption, "SaveBibo", "SaveBibo", "SaveBibo"},
    {"LoadBibo1", K::Caption, "LoadBibo", "LoadBibo", "LoadBibo"},
    // Edit tool buttons
    {"ToolButton6", K::Hint, "Ausschneiden", "Cut", "Couper"},
    {"ToolButton7", K::Hint, "Kopieren", "Copy", "Copier"},
    {"ToolButton8", K::Hint, "Einf\xFCgen", "Paste", "Coller"},
    {"ToolButton12", K::Hint, "Duplizieren", "Duplicate", "Dupliquer"},
    {"ToolButton9", K::Hint, "L\xF6schen", "Delete", "Effacer"},
    {"ToolButton15", K::Hint, "Neuer Text", "New text", "Nouveau texte"},
    {"StandardBtn", K::Hint, "Bearbeiten", "Edit", "Editer"},
    {"LineBtn", K::Hint, "Leitungen zeichnen", "Draw wires", "Tracer des lignes"},
    {"ZoomBtn", K::Hint, "Zoom", "Zoom", "Zoom"},
    {"tb_ZoomPlus", K::Hint,
     "Vergr\xF6\xDF"
     "ern",
     "Zoom in", "Agrandir"},
    {"tb_ZoomMinus", K::Hint, "Verkleinern", "Zoom out",
     "R\xE9"
     "duire"},
    {"tb_ZoomAll", K::Hint, "Zoom (ganzer Arbeitsbereich)", "Zoom (whole working area)",
     "Zoom (toute la zone de travail)"},
    {"tb_ZoomObjects", K::Hint, "Zoom (alle Objekte)", "Zoom (all objects)",
     "Zoom (tous les objets)"},
    {"tb_ZoomMarked", K::Hint, "Zoom (alle markierten Objekte)", "Zoom (all selected objects)",
     "Zoom (tous les objets s\xE9lectionn\xE9s)"},
    // Tool buttons
    {"ToolButton1", K::Button, "Neu", "New", "Nouveau"},
    {"ToolButton2", K::Button,
     "\xD6"
     "ffnen",
     "Open", "Ouvrir"},
    {"ToolButton3", K::Button, "Speichern", "Save", "Enregistrer"},
    {"SB_Raster", K::Button, "Raster", "Grid", "Grille"},
    {"SB_Start", K::Hint, "Start (F9)", "Start (F9)",
     "D\xE9"
     "but (F9)"},
    {"SB_Stop", K::Hint, "Stop (ESC)", "Stop (ESC)", "Fin (ESC)"},
    {"SB_HILO", K::Hint, "Leitungszustand anzeigen", "Show wire states",
     "Afficher l'\xE9tat des lignes"},
    {"SB_Status", K::Hint, "Bauteilzustand anzeigen", "Show component states",
     "Afficher l'\xE9tat des composants"},
    {"SB_Front", K::Hint, "Frontplatte anzeigen (F12)", "Show front panel (F12)",
     "Afficher le panneau de contr\xF4le (F12)"},
    {"ToolButton17", K::Hint,
     "St\xFC"
     "ckliste",
     "Components list", "Liste de composants"},
    {"ToolButton4", K::Hint, "Drucken", "Print", "Imprimer"},
    {"tb_Compile", K::Hint, "Compilieren...", "Compile...", "Compiler..."},
    {"HintBtn", K::Hint, "Bauteilhinweise anzeigen", "Show component hints",
     "Afficher les commentaires des composants"},
};

}  // namespace

// Gives a view of the table itself, not a copy. The table is constant and exists for the whole
// run, so the view and pointers to its rows can be kept. The rows cover captions, hints and button
// labels together, and also the hidden developer commands, so whoever applies them has to look at
// the kind of each row to know which property the text belongs to.
std::span<const TMainWindowText> MainWindowTexts() { return kTexts; }

// The name must match exactly, including letter case and trailing digit, because similar names are
// different components with texts of their own: in English "Lschen1" is "De&lete" in the edit
// menu, while "Lschen3" is "&Delete" in the front-panel menu.
const TMainWindowText* FindMainWindowText(const std::string& name) {
  // Goes through the rows from the top and returns the first match. The row is bound by reference
  // on purpose: the address returned must be that of the table's row, since a loop copy would be
  // gone after the return. The caller does not own the row and must not free it.
  for (const TMainWindowText& row : kTexts)
    if (name == row.Name) return &row;
  // Null tells that the table has no such component, as for the items of the configuration menu.
  // Callers have to test for it before using `MainWindowText`, which takes a reference.
  return nullptr;
}

// Returns a pointer to the constant text in the row, so nothing has to be freed. Letters outside
// ASCII are single Windows-1252 bytes, and a display that expects another encoding has to convert
// them first. The ampersands marking access keys are still in the text.
const char* MainWindowText(const TMainWindowText& row) {
  // The setting is read anew at each call. For the row "Datei1", 1 gives "&File", 2 gives
  // "&Fichier" and 0 gives "&Datei".
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return row.English;
    case 2: return row.French;
    // German also serves for numbers without a case of their own, so an unexpected setting still
    // yields a text and not a null pointer.
    default: return row.German;
  }
}

// Builds the caption of a configuration menu item. The key is the bare German text, without
// ampersand or dots, because both are added here after the translation.
std::string ConfigurationCaption(const char* germanKey) {
  // The ampersand goes in front of the translated text, so the access key is its first letter in
  // whichever language is set: a translation "Printer" becomes "&Printer...". Two items whose
  // translations begin with the same letter therefore share an access key.
  return "&" + Translate(germanKey) + "...";
}

// Builds the hint that belongs to the same item, from the same key as `ConfigurationCaption`. It
// has no ampersand, since a hint has no access key.
std::string ConfigurationHint(const char* germanKey) {
  // The menu's name and the item are translated separately, so both follow the language. With
  // texts that stay German, the key "Drucker" gives "Konfiguration: Drucker...".
  return Translate("Konfiguration") + ": " + Translate(germanKey) + "...";
}
