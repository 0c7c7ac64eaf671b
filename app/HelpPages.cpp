/*
 * Builds the HTML help of one language from live objects: it creates each concrete class of the
 * circuit, device and element registries and asks it for pins, hint and properties dialog.
 * AllTopics turns each of these rows into a Topic whose Html is a finished section. MakeHelpPages
 * then joins the sections that share a help context into one document and writes an index that
 * links to their anchors. The chosen language is program-wide state, so it is set before the first
 * text is fetched and put back after the last one. Dialog rows are captured by installing a
 * desktop that records dialogs while an object's EditProperties runs.
 */
#include "app/HelpPages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "app/LibraryPages.h"
#include "core/BlockClass.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "panel/framework/ElementClasses.h"
#include "panel/framework/FP_Element.h"
#include "platform/Cp1252.h"
#include "services/Desktop.h"
#include "services/PropsListing.h"
#include "services/Translate.h"

namespace {

// A Windows-1252 text of the model as HTML: UTF-8, escaped, line breaks as blanks.
std::string Html(const std::string& text) {
  // The conversion comes before the escaping, so the loop can go byte by byte: the bytes of a
  // multi-byte UTF-8 character lie above 0x7F and match none of the cases. CR and LF each give a
  // blank, and a browser shows the two as one.
  std::string out;
  for (char c : cp1252::ToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r':
      case '\n': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

// Works on its own copy and swaps byte for byte, so the length stays the same and a CR LF pair
// leaves two blanks. The encoding is untouched, so the result still has to go through Html before
// it stands in a page.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// A channel limit as people write it: whole numbers without decimals.
std::string Number(long double v) {
  // The bound of 1e15 keeps the cast within the range of long long. Anything else is printed with
  // the stream's default six significant digits: 5.0 gives "5", 2.5 gives "2.5" and 0.1234567
  // gives "0.123457".
  std::ostringstream s;
  if (v == std::floor(v) && std::fabs(v) < 1e15L) s << (long long)v;
  else s << (double)v;
  return s.str();
}

// The argument order is German, English, French throughout. The literals are Windows-1252, with
// letters such as \xE9 as escapes.
const char* T(const char* de, const char* en, const char* fr) { return ByLanguage(de, en, fr); }

// Where the library offers a class, or why it does not.
std::string PlaceText(const char* page, const char* also, std::string_view className,
                      bool element) {
  // The list is fetched anew for each class because InitLibraryPages picks the page names by the
  // current language. The result is finished HTML. In English, page "gatter.bib" gives "Gates
  // (Logic components, gatter.bib)"; a second page follows after a semicolon. Only a class with
  // neither page reaches the three fallback sentences, and the element test comes first among
  // them.
  const std::vector<TBiboPage> pages = InitLibraryPages();
  auto caption = [&](const char* file) -> std::string {
    // The first row with the file name wins, which matters for a file that the page table lists
    // twice. A file in no row is still shown, by its bare name.
    for (const TBiboPage& p : pages)
      if (cp1252::SameText(p.FileName, file))
        return Html(p.Name) + " (" + Html(LibraryGroupName(p.Group)) + ", " + Html(p.FileName) +
               ")";
    return Html(file);
  };
  std::string out;
  if (page) out = caption(page);
  if (also) out += (out.empty() ? "" : "; ") + caption(also);
  if (!out.empty()) return out;
  if (element)
    return Html(T("Frontplattenelement: im Frontplatten-Designer oder mit seinem Baustein",
                  "Front-panel element: placed in the front-panel designer or with its block",
                  "\xC9l\xE9ment de face avant : plac\xE9 dans le concepteur ou avec son bloc"));
  // Only whether a reason exists counts here. The reason itself is an English sentence, so a text
  // in the three languages is printed in its place.
  if (LibraryPageAbsence(className))
    return Html(
        T("Auf keiner Bibliotheksseite: die Seite bietet die Klassen, die darauf aufbauen",
          "On no library page: the page offers the classes built on it",
          "Sur aucune page de biblioth\xE8que : la page offre les classes qui en d\xE9rivent"));
  return Html(
      T("Auf keiner Bibliotheksseite", "On no library page", "Sur aucune page de biblioth\xE8que"));
}

// The desktop while the rows are listed: its property dialogs list and cancel every showing
// (a dialog that opens further dialogs is cancelled there too).
class TListingDesktop : public TDesktop {
public:
  // The constructor installs this desktop and the destructor puts the earlier one back, so an
  // instance belongs in a local scope. The shared dialog remains owned here, while a fresh one
  // passes to the caller.
  TListingDesktop() : previous_(SetDesktop(this)) {}
  ~TListingDesktop() override { SetDesktop(previous_); }
  TPropDialog* SharedPropDialog() override { return &Dialog; }
  std::unique_ptr<TPropDialog> FreshPropDialog() override { return Dialog.NewChild(); }
  // Must stay declared before previous_: members are built in this order, and the initializer of
  // previous_ is what makes this desktop current. The dialog is therefore complete before anyone
  // can ask for it, and it outlives the destructor body that takes the desktop out.
  TListingPropDialog Dialog;

private:
  TDesktop* previous_;
};

// The rows of the object's properties dialog, as a cancelled showing lists them.
std::string DialogRows(const std::function<int()>& edit) {
  // Has to exist before edit runs, because the dialogs the object opens are looked up through the
  // current desktop. Its destructor restores the previous desktop on every way out of this
  // function.
  TListingDesktop desk;
  desk.Dialog.Limit = 4;
  const TListingPropDialog& dlg = desk.Dialog;
  try {
    // The dialog's return value is dropped, since only the recorded rows count. An exception
    // derived from std::exception ends the listing of this one object, not the whole build; others
    // pass on to the caller.
    edit();
  } catch (const std::exception&) {
    // What was shown before stays listed.
  }
  std::string out;
  for (const auto& shown : dlg.Shown()) {
    // Collected apart from the output, so that a showing without a visible row adds neither a
    // heading nor an empty table.
    std::string rows;
    for (const auto& r : shown.Rows) {
      if (!r.Visible) continue;
      if (r.Kind == TPropKind::Caption) {
        rows += "<tr class=\"section\"><th colspan=\"3\">" + Html(r.Caption) + "</th></tr>\n";
        continue;
      }
      std::string range;
      // Equal limits mean that no range is shown, but a spin field with equal limits can still
      // take one from BoundRange. Limits 1 and 8 give "1 &hellip; 8".
      if (r.Kind == TPropKind::Spin && r.Min != r.Max)
        range = std::to_string(r.Min) + " &hellip; " + std::to_string(r.Max);
      else if (r.BoundRange && r.BoundRange->first != r.BoundRange->second)
        range = std::to_string(r.BoundRange->first) + " &hellip; " +
                std::to_string(r.BoundRange->second);
      // Choices are added behind a numeric range: "1 &hellip; 8" with the items A and B becomes "1
      // &hellip; 8; A | B". A hotkey row keeps its items out of the table. The maximum length of
      // an edit field is considered only when there are neither choices nor a range.
      if (!r.Items.empty() && r.Kind != TPropKind::Hotkey) {
        std::string items;
        // A copy, because the cut below must not change the recorded row: "COM1  /dev/ttyS0" is
        // listed as "COM1".
        for (std::string i : r.Items) {
          // A COM choice names the device it opens on the machine at hand, not the build's.
          if (size_t dev = i.find("  /"); dev != std::string::npos) i.resize(dev);
          items += (items.empty() ? "" : " | ") + Html(OneLine(i));
        }
        range += (range.empty() ? "" : "; ") + items;
      } else if (r.Kind == TPropKind::Edit && r.MaxLength > 0 && range.empty()) {
        range = std::string(T("bis ", "up to ", "jusqu'\xE0 ")) + std::to_string(r.MaxLength) +
                T(" Zeichen", " characters", " caract\xE8res");
      }
      rows += "<tr><td>" + Html(r.Caption) + "</td><td>" + PropKindName(r.Kind) + "</td><td>" +
              range + "</td></tr>\n";
    }
    if (rows.empty()) continue;
    out += "<h4>" + Html(shown.Caption) + "</h4>\n<table>\n<tr><th>" +
           Html(T("Feld", "Field", "Champ")) + "</th><th>" + Html(T("Art", "Kind", "Type")) +
           "</th><th>" + Html(T("Bereich / Auswahl", "Range / choices", "Plage / choix")) +
           "</th></tr>\n" + rows + "</table>\n";
  }
  return out;
}

// The names of a pin list; none when every pin is unnamed.
std::string PinNames(const TPinList& pins) {
  // An unnamed pin gets a dash instead of being skipped, so that an entry's place in the list is
  // still the pin's place on the block. One named pin is enough to keep the list; an empty pin
  // list gives an empty string.
  std::string out;
  bool named = false;
  for (const TBauteilPin& p : pins) {
    std::string n = p.Name.str();
    named = named || !n.empty();
    out += "<li>" + (n.empty() ? std::string("&ndash;") : Html(n)) + "</li>";
  }
  return named ? "<ul class=\"pins\">" + out + "</ul>" : std::string();
}

// The count is written even when PinNames returns nothing, so a block with unnamed pins still
// shows how many it has. The French word is split behind \xE9 because a hex escape swallows every
// hex digit that follows it, and "e" is one.
std::string BlockPins(TIOBauteil& b) {
  std::string out;
  if (!b.Inputs.empty())
    out += "<p>" +
           Html(T("Eing\xE4nge", "Inputs",
                  "Entr\xE9"
                  "es")) +
           " (" + std::to_string(b.Inputs.size()) + ")</p>" + PinNames(b.Inputs) + "\n";
  if (!b.Outputs.empty())
    out += "<p>" + Html(T("Ausg\xE4nge", "Outputs", "Sorties")) + " (" +
           std::to_string(b.Outputs.size()) + ")</p>" + PinNames(b.Outputs) + "\n";
  return out;
}

// A device's channels: port, direction, names and range.
std::string DeviceChannels(TIOInterface& d) {
  // One row per pin, in the order of the ports. Without any pin the result is empty, and Section
  // then leaves out the pins heading.
  std::string rows;
  for (const auto& port : d.Ports) {
    // The direction is told from the circuit's side: what the device delivers is an input.
    const char* dir = port->IsInput ? T("Eingang (zur Schaltung)", "input (to the circuit)",
                                        "entr\xE9"
                                        "e (vers le circuit)")
                                    : T("Ausgang (zum Ger\xE4t)", "output (to the device)",
                                        "sortie (vers l'appareil)");
    for (const auto& pin : port->Pins) {
      // Equal limits leave the cell blank; -10 and 10 give "-10 &hellip; 10".
      std::string range = pin->RangeMin == pin->RangeMax
                              ? std::string()
                              : Number(pin->RangeMin) + " &hellip; " + Number(pin->RangeMax);
      rows += "<tr><td>" + Html(port->Name) + "</td><td>" + Html(dir) + "</td><td>" +
              Html(pin->ShortName) + "</td><td>" + Html(pin->Name) + "</td><td>" + range +
              "</td></tr>\n";
    }
  }
  if (rows.empty()) return {};
  return "<table>\n<tr><th>" + Html(T("Port", "Port", "Port")) + "</th><th>" +
         Html(T("Richtung", "Direction", "Direction")) + "</th><th>" +
         Html(T("Anschluss", "Pin", "Broche")) + "</th><th>" + Html(T("Name", "Name", "Nom")) +
         "</th><th>" + Html(T("Bereich", "Range", "Plage")) + "</th></tr>\n" + rows + "</table>\n";
}

// AllTopics fills the first three fields by position in a brace list, so their order must not
// change and new fields belong behind them.
struct Topic {
  int Context = 0;
  std::string Name;
  // Still plain Windows-1252 text; Section, MakeHelpPages and the index links each escape it when
  // they write it.
  std::string Title;  // type name, one line
  std::string Html;   // the class's section
  std::string Place;  // where the library offers it (for the index)
  std::string Group;  // index group
};

// Only the title and the prefix are escaped here. The strings for kind, place, pins, rows and hint
// go in as they are, so the caller must pass finished HTML. An empty prefix, pins, rows or hint
// drops its part together with the heading. The class name becomes the section's id, which is the
// anchor the index links to.
std::string Section(const Topic& t, const std::string& kind, const std::string& place,
                    const std::string& prefix, const std::string& pins, const std::string& rows,
                    const std::string& hint) {
  std::string s =
      "<section id=\"" + t.Name + "\">\n<h2>" + Html(t.Title) + "</h2>\n<table class=\"facts\">\n";
  s += "<tr><th>" + Html(T("Klasse", "Class", "Classe")) + "</th><td><code>" + t.Name +
       "</code> (" + kind + ")</td></tr>\n";
  s += "<tr><th>" + Html(T("Bibliotheksseite", "Library page", "Page de biblioth\xE8que")) +
       "</th><td>" + place + "</td></tr>\n";
  if (!prefix.empty())
    s += "<tr><th>" +
         Html(T("Kennung", "Designator prefix",
                "Pr\xE9"
                "fixe")) +
         "</th><td>" + Html(prefix) + "</td></tr>\n";
  s += "<tr><th>" + Html(T("Hilfe-Kontext", "Help context", "Contexte d'aide")) + "</th><td>" +
       std::to_string(t.Context) + "</td></tr>\n</table>\n";
  if (!pins.empty()) s += "<h3>" + Html(T("Anschl\xFCsse", "Pins", "Broches")) + "</h3>\n" + pins;
  if (!rows.empty())
    s += "<h3>" + Html(T("Eigenschaften", "Properties", "Propri\xE9t\xE9s")) + "</h3>\n" + rows;
  if (!hint.empty())
    s += "<h3>" + Html(T("Hinweis", "Hint", "Info-bulle")) + "</h3>\n<p class=\"hint\">" + hint +
         "</p>\n";
  return s + "</section>\n";
}

// A hint text of several lines.
std::string HintHtml(const std::string& text) {
  // Lines are cut before Html sees them, because Html would turn the breaks into blanks. The loop
  // runs one step past the end so that the last line is flushed like the others. Empty lines are
  // dropped, which also makes CR LF a single break: "A\r\nB" gives "A<br>B".
  std::string out, line;
  std::string utf = text;
  for (size_t i = 0; i <= utf.size(); ++i) {
    if (i == utf.size() || utf[i] == '\r' || utf[i] == '\n') {
      if (!line.empty()) out += (out.empty() ? "" : "<br>") + Html(line);
      line.clear();
    } else {
      line += utf[i];
    }
  }
  return out;
}

// The order of the three passes and of the rows within them carries over to the pages: sections
// that share a help context appear in this order. Each created object lives for one pass of its
// loop, so a topic keeps only strings.
std::vector<Topic> AllTopics() {
  std::vector<Topic> out;
  for (const TBlockClass* row : CircuitClasses().Rows()) {
    if (row->Kind != TClassKind::Block) continue;
    Topic t{row->HelpContext, row->Name, OneLine(row->TypeName.Get())};
    std::unique_ptr<TBauteil> item = CircuitClasses().Create(row->Name);
    std::string pins, hint;
    // A block of another base class gets neither pins nor a hint and keeps the row's type name as
    // title, but its dialog is still listed. Pins and hint are read before the dialog runs, so
    // they describe the object as created.
    if (auto* b = dynamic_cast<TIOBauteil*>(item.get())) {
      b->Number = 1;
      pins = BlockPins(*b);
      hint = HintHtml(b->GetHint());
      t.Title = OneLine(b->GetTypeName());
    }
    t.Place = PlaceText(row->LibraryPage, row->AlsoOnPage, row->Name, false);
    std::string rows = DialogRows([&] { return item->EditProperties(); });
    t.Html = Section(t, Html(T("Baustein", "block", "bloc")), t.Place, row->Prefix.Get(), pins,
                     rows, hint);
    t.Group = row->LibraryPage ? row->LibraryPage : "";
    out.push_back(std::move(t));
  }
  for (const TDeviceClass* row : DeviceClasses().Rows()) {
    Topic t{row->HelpContext, row->Name, OneLine(row->TypeName.Get())};
    // A device is wrapped in a hardware block because the hint and the properties dialog are asked
    // of the block. The title stays the device's own type name from the row.
    auto block = std::make_unique<TBTHardware>(DeviceClasses().Create(row->Name));
    block->Number = 1;
    std::string pins = block->Device ? DeviceChannels(*block->Device) : std::string();
    std::string hint = HintHtml(block->GetHint());
    t.Place = PlaceText(row->LibraryPage, row->AlsoOnPage, row->Name, false);
    std::string rows = DialogRows([&] { return block->EditProperties(); });
    t.Html = Section(t,
                     Html(T("Ger\xE4t im Hardware-Baustein", "device of the hardware block",
                            "appareil du bloc mat\xE9riel")),
                     t.Place, row->Prefix, pins, rows, hint);
    t.Group = row->LibraryPage ? row->LibraryPage : "";
    out.push_back(std::move(t));
  }
  for (const TElementClass* row : ElementClasses().Rows()) {
    if (row->Kind != TClassKind::Element) continue;
    Topic t{row->HelpContext, row->Name, OneLine(row->TypeName.Get())};
    // Without this, an element that has no type name would get an empty heading and a link with no
    // text.
    if (t.Title.empty()) t.Title = row->Name;
    std::unique_ptr<TFP_Element> element = ElementClasses().Create(row->Name);
    t.Place = PlaceText(nullptr, nullptr, row->Name, true);
    std::string rows = DialogRows([&] { return element->EditProperties(); });
    // Elements pass empty strings for prefix and pins, and their hint comes from the registry row
    // rather than from the created object.
    t.Html = Section(
        t, Html(T("Frontplattenelement", "front-panel element", "\xE9l\xE9ment de face avant")),
        t.Place, "", "", rows, HintHtml(row->Hint.Get()));
    t.Group = "";
    out.push_back(std::move(t));
  }
  return out;
}

// Title and body must already be HTML. The styles are written into every page, so a page needs no
// other file to display. The index flag only leaves out the link back to the index.
std::string Document(const std::string& title, const std::string& body, bool index) {
  std::string s = "<!DOCTYPE html>\n<html lang=\"";
  s += T("de", "en", "fr");
  s += "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
       "</title>\n<style>\n"
       "body{font-family:sans-serif;margin:1.5em 2em;color:#222;max-width:60em}\n"
       "h1{font-size:1.5em;border-bottom:2px solid #8080c0}h2{font-size:1.25em;color:#303080}\n"
       "h3{font-size:1.05em;margin-bottom:.3em}h4{font-size:1em;font-weight:normal;font-style:"
       "italic}\n"
       "table{border-collapse:collapse;margin:.3em 0}td,th{border:1px solid #ccc;padding:.2em .6em;"
       "text-align:left;vertical-align:top}\n"
       "th{background:#eef}tr.section th{background:#dde}table.facts th{width:12em}\n"
       "ul.pins{margin:.2em "
       "0;columns:4}section{margin-bottom:2em}p.hint{background:#ffffe0;padding:.4em}\n"
       "</style>\n</head>\n<body>\n";
  if (!index)
    s += "<p><a href=\"index.html\">" + Html(T("Inhalt", "Contents", "Sommaire")) + "</a></p>\n";
  return s + body + "</body>\n</html>\n";
}

}  // namespace

// Applies the same kind tests as AllTopics, so both cover the same classes, but creates no
// objects. The three registries share one map: a name found in two of them would keep the context
// of the later one.
std::map<std::string, int> RegisteredHelpContexts() {
  std::map<std::string, int> out;
  for (const TBlockClass* row : CircuitClasses().Rows())
    if (row->Kind == TClassKind::Block) out[row->Name] = row->HelpContext;
  for (const TDeviceClass* row : DeviceClasses().Rows()) out[row->Name] = row->HelpContext;
  for (const TElementClass* row : ElementClasses().Rows())
    if (row->Kind == TClassKind::Element) out[row->Name] = row->HelpContext;
  return out;
}

std::map<std::string, std::string> MakeHelpPages(int language) {
  // Switched before AllTopics, because type names, hints and captions are turned into text while
  // it runs; setting the language afterwards would change only the index.
  const uint8_t saved = ProgramSettings().CurrentLanguage;
  ProgramSettings().CurrentLanguage = (uint8_t)language;
  std::vector<Topic> topics = AllTopics();

  // Holds pointers into topics, so that vector must not grow or be reordered from here on.
  std::map<int, std::vector<const Topic*>> byContext;
  for (const Topic& t : topics) byContext[t.Context].push_back(&t);
  std::map<std::string, std::string> files;
  for (const auto& [context, list] : byContext) {
    std::string title, body;
    std::vector<std::string> titles;
    for (const Topic* t : list) {
      // Classes with the same title name it once in the heading but each keep their section: two
      // classes titled "Timer" give one "Timer" and two sections. The length is tested before
      // adding, so the last title may carry the heading beyond 200 bytes.
      if (title.size() < 200 && std::find(titles.begin(), titles.end(), t->Title) == titles.end()) {
        title += (title.empty() ? "" : ", ") + Html(t->Title);
        titles.push_back(t->Title);
      }
      body += t->Html;
    }
    // The link lambda below builds the same file name from the context, so the two must change
    // together.
    files[std::to_string(context) + ".html"] =
        Document(title, "<h1>" + title + "</h1>\n" + body, false);
  }

  // The index: the library's pages in menu order with their classes, then the front-panel
  // elements, then the classes on no page.
  const std::string h = Html(T("Quandrel-Hilfe", "Quandrel help", "Aide Quandrel"));
  std::string body = "<h1>" + h + "</h1>\n";
  auto link = [](const Topic& t) {
    return "<li><a href=\"" + std::to_string(t.Context) + ".html#" + t.Name + "\">" +
           Html(t.Title) + "</a> <small><code>" + t.Name + "</code></small></li>\n";
  };
  const std::vector<TBiboPage> pages = InitLibraryPages();
  const auto menu = LibraryPageMenu();
  // Marks the topics that some library page has linked; the unmarked ones are spread over the two
  // closing lists.
  std::vector<bool> shown(topics.size(), false);
  for (size_t g = 0; g < menu.size(); ++g) {
    body += "<h2>" + Html(LibraryGroupName((int)g)) + "</h2>\n";
    for (int n : menu[g]) {
      // A negative entry is a menu separator and has no page behind it.
      if (n < 0) continue;
      const TBiboPage& page = pages[(size_t)n];
      // The links follow the order of LibraryPageClasses. The mark is set but not tested here, so
      // a class that stands on two pages is linked under both.
      std::string items;
      for (const std::string& name : LibraryPageClasses(page.FileName))
        for (size_t i = 0; i < topics.size(); ++i)
          if (topics[i].Name == name) {
            items += link(topics[i]);
            shown[i] = true;
          }
      if (items.empty()) continue;
      body += "<h3>" + Html(page.Name) + "</h3>\n<ul>\n" + items + "</ul>\n";
    }
  }
  std::string elements, rest;
  // LibraryPageClasses looks at circuit and device classes only, so the front-panel elements are
  // left over here and are told apart by their own registry.
  for (size_t i = 0; i < topics.size(); ++i) {
    if (shown[i]) continue;
    bool element = ElementClasses().FindRow(topics[i].Name) != nullptr;
    (element ? elements : rest) += link(topics[i]);
  }
  if (!elements.empty())
    body +=
        "<h2>" +
        Html(T("Frontplattenelemente", "Front-panel elements", "\xC9l\xE9ments de face avant")) +
        "</h2>\n<ul>\n" + elements + "</ul>\n";
  if (!rest.empty())
    body += "<h2>" +
            Html(T("Auf keiner Bibliotheksseite", "On no library page",
                   "Sur aucune page de biblioth\xE8que")) +
            "</h2>\n<ul>\n" + rest + "</ul>\n";
  files["index.html"] = Document(h, body, true);
  // Put back only now, since the headings and page names of the index depend on the language as
  // well.
  ProgramSettings().CurrentLanguage = saved;
  return files;
}
