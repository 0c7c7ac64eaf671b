#pragma once
// The manufacturer links of a device class: up to three web addresses per class in the links
// file the main window opens at start ("Settings\HardwareLinks.ini", one section per device
// class name, keys "Link1".."Link3"). The information dialog (hardware/ui/Dlg_Hersteller.h)
// shows and edits them.
#include <array>
#include <string>
#include <string_view>

class TIniFile;
class TIOInterface;

struct TManufacturerLinks {
  std::array<std::string, 3> Links;
  // The first link that is not empty; empty when all are.
  std::string FirstLink() const;
};

// The links of the class; all empty without a links file or section.
TManufacturerLinks ReadManufacturerLinks(const TIniFile* links, std::string_view deviceClass);
// Writes the three links back to the class's section and saves the file; without a links file
// nothing is written. A failed write is ignored (the links are a convenience).
void WriteManufacturerLinks(TIniFile* links, std::string_view deviceClass,
                            const TManufacturerLinks& values);
// The dialog's caption: the device's name with its first carriage return as a blank.
std::string ManufacturerCaption(const TIOInterface& device);
