/*
 * Looks up interface texts by their German wording and returns them in the language currently set.
 * The built-in rows are copied into a growable table on first need, by Translate or
 * AddTranslation, and rows added later go behind them; the flag built tells whether that copy
 * exists. Lookups scan from the front, so a built-in row hides a later one with the same key.
 * LoadLanguage only reads the language number from an ini file and returns it; it counts once it
 * is in ProgramSettings().CurrentLanguage, which Translate and ByLanguage read on each call.
 */
#include "services/Translate.h"

#include <iterator>

#include "platform/Paths.h"
#include "services/IniFile.h"

namespace {

// One built-in row, pointing at string literals. The texts are single-byte, with accented letters
// written as hex escapes. Such an escape swallows every hex digit that follows it, so a literal is
// split where the next letter is one of a to f: written in one piece, \xC9diter would be read as
// the escape C9D followed by iter. New texts need the same split.
struct TRow {
  // Serves both as the lookup key and as the text returned for German. Keys are compared byte for
  // byte, so a change of spelling or encoding here makes callers with the old key miss. The letter
  // ä is the single byte E4; a key holding it as UTF-8, C3 A4, does not match.
  const char* German;
  // Returned for language 1, and the French text below for language 2. Unlike the German text,
  // these can be reworded without touching any caller, because no lookup compares them.
  const char* English;
  const char* French;
};

// Order matters: some German keys occur twice and the first row wins.
constexpr TRow kRows[] = {
    {"Abfolgen", "Sequences", "S\xE9quences"},
    {"Bearbeiten", "Edit",
     "\xC9"
     "diter"},
    {"Eing\xE4nge", "Inputs",
     "Entr\xE9"
     "es"},
    {"Ausg\xE4nge", "Outputs", "Sorties"},
    {"Relais", "Relays", "Relais"},
    {"Adressbereich", "Address range", "Plage d'adresses"},
    {"Kan\xE4le", "Channels", "Canaux"},
    {"Verz\xF6gerung", "Delay", "Retard"},
    {"Intervall", "Interval", "Intervalle"},
    {"Frequenz", "Frequency", "Fr\xE9quence"},
    {"Dauer", "Duration",
     "Dur\xE9"
     "e"},
    {"Einschaltverz\xF6gerung", "On delay", "Retard \xE0 l'enclenchement"},
    {"Ausschaltverz\xF6gerung", "Off delay",
     "Retard au d\xE9"
     "clenchement"},
    {"Aufl\xF6sung", "Resolution", "R\xE9solution"},
    {"Bereich", "Range", "Plage"},
    {"Schwelle", "Threshold", "Seuil"},
    {"Wert", "Value", "Valeur"},
    {"Abtastrate", "Sample rate",
     "Fr\xE9quence d'\xE9"
     "chantillonnage"},
    {"Anzahl der Messwerte zur Bildung des Mittelwertes", "Number of samples for the mean value",
     "Nombre de mesures pour la moyenne"},
    {"Formel", "Formula", "Formule"},
    {"Zeitbasis", "Timebase", "Base de temps"},
    {"Bezeichnung", "Label", "D\xE9signation"},
    {"Systemtakte", "System clocks", "Horloge syst\xE8me"},
    {"Ausgang", "Output", "Sortie"},
    {"Eingang", "Input",
     "Entr\xE9"
     "e"},
    {"Analog", "Analog", "Analogique"},
    {"Digital", "Digital", "Num\xE9rique"},
    {"Datei", "File", "Fichier"},
    {"Parameter", "Parameters", "Param\xE8tres"},
    {"Fenster", "Window", "Fen\xEAtre"},
    {"Aktion", "Action", "Action"},
    {"Normal", "Normal", "Normal"},
    {"Maximiert", "Maximized", "Agrandie"},
    {"Minimiert", "Minimized",
     "R\xE9"
     "duite"},
    {"Datei \xFC"
     "berschreiben",
     "Overwrite file",
     "R\xE9-\xE9"
     "criture fichier"},
    {"Zeit aufzeichnen", "Record time", "Enregistrer l'heure"},
    {"Zeit", "Time", "Temps"},
    {"Datum aufzeichnen", "Record date", "Enregistrer la date"},
    {"Dateipr\xE4"
     "fix",
     "File prefix",
     "Pr\xE9"
     "fixe de fichier"},
    {"Datei \xFC"
     "berschreiben",
     "Overwrite file", "Fichier recouvrir"},
    {"Funktion", "Function", "Fonction"},
    {"Wiedergabeschleife", "Playback loop", "Lecture en boucle"},
    {"Aufzeichnung in Datei", "Record to file", "Enregistrement dans un fichier"},
    {"Frontplatte", "Front panel", "Face avant"},
    {"Titel", "Title", "Titre"},
    {"Schriftart", "Font", "Police"},
    {"Stil", "Style", "Style"},
    {"Text", "Text", "Texte"},
    {"Farbe", "Color", "Couleur"},
    {"Fett", "Bold", "Gras"},
    {"Kursiv", "Italic", "Italique"},
    {"Durchgestrichen", "Strikeout", "Barr\xE9"},
    {"Unterstrichen", "Underline", "Soulign\xE9"},
    {"Links", "Left", "Gauche"},
    {"Mitte", "Center", "Centre"},
    {"Rechts", "Right", "Droite"},
    {"Oben", "Top", "Haut"},
    {"Unten", "Bottom", "Bas"},
    {"Ausrichtung", "Alignment", "Alignement"},
    {"Zur Laufzeit einstellbar", "Editable at run-time", "Modifiable en mode-RUN"},
    {"Hinweistext", "Hint", "Info-bulle"},
    {"Stellen", "Digits", "Chiffres"},
    {"Vorgabe", "Default",
     "Valeur par d\xE9"
     "faut"},
    {"Hintergrund", "Background", "Arri\xE8re-plan"},
    {"Server", "Server", "Serveur"},
    {"Thema", "Topic", "Sujet"},
    {"Objekt", "Item", "\xC9l\xE9ment"},
    {"Kreis", "Circle", "Cercle"},
    {"Ellipse", "Ellipse", "Ellipse"},
    {"Dreieck", "Triangle", "Triangle"},
    {"Rechteck", "Rectangle", "Rectangle"},
    {"Rechteck, abgerundet", "Rectangle, rounded", "Rectangle, arrondi"},
    {"Quadrat", "Square", "Carr\xE9"},
    {"Quadrat, abgerundet", "Square, rounded", "Carr\xE9, arrondi"},
    {"Halbkreis", "Semicircle", "Demi-cercle"},
    {"Trapez", "Trapezoid", "Trap\xE8ze"},
    {"Raute", "Diamond", "Losange"},
    {"Stiftbreite", "Pen width", "\xC9paisseur du trait"},
    {"Stiftfarbe", "Pen color", "Couleur du trait"},
    {"F\xFCllfarbe", "Fill color", "Couleur de remplissage"},
    {"Fl\xE4"
     "che",
     "Area", "Surface"},
    {"Mittelstellung einrastend", "Center detent", "Cran au centre"},
    {"Automatische R\xFC"
     "ckstellung",
     "Automatic return", "Retour automatique"},
    {"Rund", "Round", "Rond"},
    {"Eckig", "Angular", "Anguleux"},
    {"Dreieck oben", "Triangle up", "Triangle en haut"},
    {"Dreieck unten", "Triangle down", "Triangle en bas"},
    {"Dreieck links", "Triangle left", "Triangle \xE0 gauche"},
    {"Dreieck rechts", "Triangle right", "Triangle \xE0 droite"},
    {"Leuchttext", "Lighted text", "Texte lumineux"},
    {"Optionen", "Options", "Options"},
    {"Blau", "Blue", "Bleu"},
    {"Gr\xFCn", "Green", "Vert"},
    {"Gelb", "Yellow", "Jaune"},
    {"Rot", "Red", "Rouge"},
    {"Silber", "Silver", "Argent"},
    {"Grau", "Gray", "Gris"},
    {"Anzahl", "Count", "Nombre"},
    {"Abstand", "Spacing", "Espacement"},
    {"Auf", "Up", "Haut"},
    {"Ab", "Down", "Bas"},
    {"Form", "Shape", "Forme"},
    {"Orientierung", "Orientation", "Orientation"},
    {"Modus", "Mode", "Mode"},
    {"Balken", "Bar", "Barre"},
    {"Punkt", "Dot", "Point"},
    {"Anstiegszeit", "Rise time",
     "Temps de mont\xE9"
     "e"},
    {"Abfallzeit", "Fall time", "Temps de descente"},
    {"Grenze", "Limit", "Limite"},
    {"Waagerecht", "Horizontal", "Horizontal"},
    {"Senkrecht", "Vertical", "Vertical"},
    {"Horizontal", "Horizontal", "Horizontal"},
    {"Vertikal", "Vertical", "Vertical"},
    {"Rad", "Wheel", "Roue"},
    {"R\xE4ndelung", "Knurling", "Moletage"},
    {"Teilungen", "Divisions", "Graduations"},
    {"Start", "Start",
     "D\xE9"
     "but"},
    {"Skale", "Scale",
     "\xC9"
     "chelle"},
    {"Charakteristik", "Characteristic", "Caract\xE9ristique"},
    {"Linear", "Linear",
     "Lin\xE9"
     "aire"},
    {"Logarithmisch", "Logarithmic", "Logarithmique"},
    {"Kein", "None", "Aucun"},
    {"Keine", "None", "Aucun"},
    {"Knopf", "Knob", "Bouton"},
    {"Zeiger", "Pointer", "Aiguille"},
    {"Metallisch", "Metallic", "M\xE9tallique"},
    {"Plastik", "Plastic", "Plastique"},
    {"Ganze Werte", "Integer values", "Valeurs enti\xE8res"},
    {"Einheit", "Unit", "Unit\xE9"},
    {"Kartesisch", "Cartesian", "Cart\xE9sien"},
    {"Polar", "Polar", "Polaire"},
    {"Raster", "Grid", "Grille"},
    {"Raster im Vordergrund", "Grid in foreground", "Grille au premier plan"},
    {"Mittellinie", "Center line",
     "Ligne m\xE9"
     "diane"},
    {"Nulllinien", "Zero lines", "Lignes du z\xE9ro"},
    {"Export", "Export", "Exporter"},
    {"Import", "Import", "Importer"},
    {"Format", "Format", "Format"},
    {"Druckgr\xF6sse", "Print size", "Taille d'impression"},
    {"Zeitbasis", "Timebase", "Base de temps"},
    {"Kanal", "Channel", "Canal"},
    {"Dauer", "Duration",
     "Dur\xE9"
     "e"},
    {"\xDC"
     "berschrift",
     "Heading", "Intitul\xE9"},
    {"Spalte", "Column", "Colonne"},
    {"H\xF6he", "Height", "Hauteur"},
    {"Breite", "Width", "Largeur"},
    {"Fest", "Fixed", "Fixe"},
    {"Fliesskomma", "Float", "Flottante"},
    {"Hexadezimal", "Hexadecimal",
     "Hexad\xE9"
     "cimaux"},
    {"Bin\xE4r", "Binary", "Binairement"},
    {"Exponentiell", "Exponential", "Exponentiel"},
    {"Erzeugen", "Create",
     "Cr\xE9"
     "er"},
    {"Vorlagen", "Templates", "Mod\xE8les"},
    {"Name", "Name", "Nom"},
    {"Dicke", "Thickness", "\xC9paisseur"},
    {"Anzeige", "Display", "Affichage"},
    {"Inaktive Segmente", "Inactive segments", "Segments inactifs"},
    {"Drehung", "Rotation", "Rotation"},
    {"Rand", "Border", "Bordure"},
    {"Erh\xF6hung", "Raised", "Sur\xE9lev\xE9"},
    {"Vertiefung", "Lowered", "Abaiss\xE9"},
    {"Spannung", "Voltage", "Tension"},
    {"Messwerk", "Meter movement", "\xC9quipage de mesure"},
    {"Charakteristik", "Characteristic", "Caract\xE9ristique"},
    {"Spiegel", "Mirror", "Miroir"},
    {"Tr\xE4gheit", "Inertia", "Inertie"},
    {"Typ", "Type", "Type"},
    {"Alarm", "Alarm", "Alarme"},
    {"T\xE4glich", "Daily", "Quotidien"},
    {"Montag", "Monday", "Lundi"},
    {"Dienstag", "Tuesday", "Mardi"},
    {"Mittwoch", "Wednesday", "Mercredi"},
    {"Donnerstag", "Thursday", "Jeudi"},
    {"Freitag", "Friday", "Vendredi"},
    {"Samstag", "Saturday", "Samedi"},
    {"Sonntag", "Sunday", "Dimanche"},
    {"Wochentag", "Weekday", "Jour de semaine"},
    {"Filter", "Filter", "Filtre"},
    {"Sensorausg\xE4nge", "Sensor outputs", "Sorties capteur"},
    {"Polarit\xE4t", "Polarity", "Polarit\xE9"},
    {"Oszillator", "Oscillator", "Oscillateur"},
    {"Basisadresse", "Base address", "Adresse de base"},
    {"Unipolar", "Unipolar", "Unipolaire"},
    {"Bipolar", "Bipolar", "Bipolaire"},
    {"Karte", "Card", "Carte"},
    {"Karten", "Cards", "Cartes"},
    {"Richtung", "Direction", "Direction"},
    {"A/D", "A/D", "A/N"},
    {"Adresse", "Address", "Adresse"},
    {"Sensor", "Sensor", "Capteur"},
    {"Z\xE4hler", "Counter", "Compteur"},
    {"Ger\xE4t", "Device", "Appareil"},
    {"Kanal deaktivieren", "Disable channel", "D\xE9sactiver le canal"},
    {"\xDC"
     "bertragung",
     "Transmission", "Transmission"},
    {"Signal", "Signal", "Signal"},
    {"Seriennummer", "Serial number", "Num\xE9ro de s\xE9rie"},
    {"Treiber", "Driver", "Pilote"},
    {"Unformatiert", "Unformated", "Unformated"},
    {"Temperatur", "Temperature", "Temp\xE9rature"},
    {"Eigenschaften", "Properties", "Propri\xE9t\xE9s"},
    {"S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
     "bernehmen?",
     "Assign all properties to selected objects?",
     "Assignez toutes les propri\xE9t\xE9s aux objets choisis?"},
    {"Linie", "Line", "Ligne"},
    {"Rahmen", "Frame", "Cadre"},
    {"Panel", "Panel", "Panneau"},
    {"Gr\xF6sse", "Size", "Taille"},
    {"Trennzeichen", "Separator", "S\xE9parateur"},
    {"Verst\xE4rkung", "Gain", "Gain"},
    {"Aktivieren", "Enable", "Activer"},
    {"Drucken", "Print", "Imprimer"},
    {"Kopieren", "Copy", "Copier"},
    {"Kleine Titelzeile", "Small title bar", "Petite barre de titre"},
    {"Letzte Einstellung merken", "Remember last setting", "M\xE9moriser le dernier r\xE9glage"},
    {"Hinweistexte anzeigen", "Show hints", "Afficher les info-bulles"},
    {"Laufzeit-Optionen", "Run-time options", "Options en mode-RUN"},
    {"Einstellungen laden", "Load settings", "Charger les r\xE9glages"},
    {"Einstellungen speichern", "Save settings", "Enregistrer les r\xE9glages"},
    {"Konfiguration", "Configuration", "Configuration"},
    {"Hinweistexte ein-/ausschaltbar", "Hints can be switched on/off", "Info-bulles activables"},
    {"Zwischenablage", "Clipboard", "Presse-papiers"},
    {"Gr\xF6sse einstellbar", "Resizable", "Taille r\xE9glable"},
    {"Vollbild", "Full screen",
     "Plein \xE9"
     "cran"},
    {"Hilfe", "Help", "Aide"},
    {"Werkzeugleiste", "Toolbar", "Barre d'outils"},
    {"Anwendung", "Application", "Application"},
    {"Hardware", "Hardware", "Mat\xE9riel"},
    {"Offen", "Open", "Ouvert"},
    {"Geschlossen", "Closed", "Ferm\xE9"},
    {"Wiedergabe", "Playback", "Lecture"},
    {"Hotkey", "Hotkey", "Raccourci"},
    {"Hotkeys", "Hotkeys", "Raccourcis"},
    {"Hinzuf\xFCgen", "Add", "Ajouter"},
    {"L\xF6schen", "Delete", "Supprimer"},
    {"String", "String", "Cha\xEEne"},
    {"Empf\xE4nger", "Recipient", "Destinataire"},
    {"Zeitfenster", "Time window", "Fen\xEAtre de temps"},
    {"Wetter", "Weather", "M\xE9t\xE9o"},
    {"Sprung", "Jump", "Report"},
    {"Ziel", "Destination", "Destination"},
    {"Kn\xF6pfe", "Buttons", "Boutons"},
    {"Knopf", "Button", "Bouton"},
    {"Achsen", "Axes", "Axes"},
    {"Torzeit", "Gate time", "Temps de porte"},
    {"Ver\xF6"
     "ffentlichen",
     "Publish", "Publier"},
    {"Sortierung", "Sorting", "Tri"},
    {"Kopf", "Header", "En-t\xEAte"},
    {"Fuss", "Footer", "Pied de page"},
    {"Niemals", "Never", "Jamais"},
    {"Nur zur Laufzeit", "Only at run-time", "Seulement en mode-RUN"},
    {"Jederzeit", "Always", "Toujours"},
    {"Absenden", "Send", "Envoyer"},
    {"Abmessungen", "Dimensions", "Dimensions"},
    {"Versatz", "Offset",
     "D\xE9"
     "calage"},
    {"Bord", "Board", "Carte"},
    {"Beschreibung", "Description", "Description"},
    {"Kurzbezeichnung", "Short name", "Nom court"},
    {"Erscheint in St\xFC"
     "ckliste",
     "Appears in components list", "Dans liste des composants"},
    {"Bauteil", "Component", "Composant"},
    {"Durchmesser", "Diameter", "Diam\xE8tre"},
    {"L\xF6tauge", "Pad", "Pastille"},
    {"Bohrung", "Drill hole",
     "Per\xE7"
     "age"},
    {"Stift", "Pin", "Broche"},
    {"F\xFCllung", "Fill", "Remplissage"},
    {"Winkel", "Angle", "Angle"},
    {"Im Uhrzeigersinn", "Clockwise", "Sens horaire"},
    {"Gegen den Uhrzeigersinn", "Counterclockwise", "Sens anti-horaire"},
    {"Drehen", "Rotate", "Tourner"},
    {"Kennung", "Identifier", "Identifiant"},
    {"Erscheint in St\xFC"
     "ckliste",
     "Appears in components list", "Dans liste des composants"},
    {"Gruppe", "Group", "Groupe"},
    {"Platine", "Circuit board", "Circuit imprim\xE9"},
    {"Potenzial", "Potential", "Potentiel"},
    {"Ursprung", "Origin", "Origine"},
    {"Kupfaer", "Copper", "Cuivre"},
};

// The array takes its size from the initialiser, so this count has to be changed together with the
// rows; a row lost or added by accident stops the build. It counts rows, not distinct keys: Knopf,
// for one, has a row for Knob and a later one for Button, and both are included.
static_assert(std::size(kRows) == 273);

// The table sits inside a function so that it is constructed on first use, which lets code running
// during static initialisation elsewhere reach it without depending on the order of the source
// files.
std::vector<TTranslation>& Table() {
  static std::vector<TTranslation> table;
  return table;
}

// Whether the table has been built since the start or the last `DoneTranslations`.
bool built = false;

}  // namespace

// Builds the table from the built-in rows alone. Calling it again is allowed, but it drops the
// rows that AddTranslation had put behind them, so additions have to be made again afterwards.
void InitTranslations() {
  Table().clear();
  // Room for the built-in rows in one allocation; rows added later may make the vector grow and
  // move.
  Table().reserve(std::size(kRows));
  // Must be set before the loop. AddTranslation calls this function while the flag is false, so
  // setting it afterwards would make the two call each other without end.
  built = true;
  for (const TRow& r : kRows) AddTranslation(r.German, r.English, r.French);
}

// Appends one row, copying the three texts so the caller's buffers need not outlive the call.
// Duplicates are not looked for: a row for Wert added here is stored, yet Translate keeps
// answering with the built-in Value or Valeur. An addition can therefore supply a new key but
// cannot override an existing one.
void AddTranslation(std::string_view german, std::string_view english, std::string_view french) {
  if (!built) InitTranslations();  // rows are added behind the built-in ones
  Table().push_back({std::string(german), std::string(english), std::string(french)});
}

// Empties the table and asks for its memory back. This is not final: the next Translate or
// AddTranslation sees the cleared flag and builds the table again, with the built-in rows but
// without those added before.
void DoneTranslations() {
  Table().clear();
  // Clearing alone keeps the capacity of the vector; this asks the library to release it, which
  // the standard leaves as a request.
  Table().shrink_to_fit();
  built = false;
}

// Gives the live table, not a copy, and does not build it, so the result is empty before the first
// Translate, AddTranslation or InitTranslations and again after DoneTranslations. References to
// single rows can become invalid when a row is added.
const std::vector<TTranslation>& TranslationTable() { return Table(); }

// Returns the stored number as it is, without a range check and without setting the current
// language. The numbers in use are 0 for German, 1 for English and 2 for French. With a 3 in
// effect, Translate answers with question marks while ByLanguage falls back to German.
int32_t LoadLanguage(const std::string& programDir) {
  TIniFile ini(paths::FindInFolder(programDir, "SPRACHE.INI"));
  // Section and key bear the same name. Without an entry the result is 0, so the program starts in
  // German.
  return ini.ReadInteger("Sprache", "Sprache", 0);
}

// Looks beside the executable rather than in the working directory, so the result does not depend
// on where the program was started from.
int32_t LoadLanguage() { return LoadLanguage(paths::ExecutableDir()); }

// Finds the first row whose German text equals the key exactly, including case and spaces, and
// returns a copy that stays valid after the table is changed or cleared. For Wert the result is
// Wert, Value or Valeur with language 0, 1 or 2. The search is linear, so a missing key costs a
// pass over the whole table.
std::string Translate(std::string_view germanKey) {
  // Building on demand means callers need no start-up call, and a lookup after DoneTranslations
  // still works.
  if (!built) InitTranslations();
  for (const TTranslation& row : Table()) {
    // The first match decides, because each branch of the switch below returns. Knopf therefore
    // gives Knob in English and never reaches the later row with Button.
    if (germanKey != row.German) continue;
    // Read anew on each call, so a language change shows in the next lookup without rebuilding the
    // table. Texts fetched earlier are copies and keep their old language until they are fetched
    // again.
    switch (ProgramSettings().CurrentLanguage) {
      case 0: return row.German;
      case 1: return row.English;
      case 2: return row.French;
      // The key is known but the language number is not one of the three; the result looks the
      // same as for an unknown key.
      default: return "???";
    }
  }
  // No row has this key. The marker stands in for the text, so a caller that wants to show the
  // German word instead has to test for it.
  return "???";
}

// Picks among three texts given at the call, for wording that has no row in the table. It returns
// the chosen pointer itself, so the text lives only as long as the caller's string and a null
// argument comes back as null.
const char* ByLanguage(const char* de, const char* en, const char* fr) {
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return en;
    case 2: return fr;
    // Takes in 0 and every number other than 1 and 2, so an unknown language shows German here,
    // where Translate would return its marker.
    default: return de;
  }
}
