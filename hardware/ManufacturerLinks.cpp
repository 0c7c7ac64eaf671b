/*
 * Reads and writes the three links of a device class, pairing Links[i] with kKeys[i] in the
 * section named after the class.
 */
#include "hardware/ManufacturerLinks.h"

#include "hardware/Io_ports.h"
#include "services/IniFile.h"

namespace {
const char* const kKeys[3] = {"Link1", "Link2", "Link3"};
}

std::string TManufacturerLinks::FirstLink() const {
  for (const std::string& l : Links)
    if (!l.empty()) return l;
  return std::string();
}

TManufacturerLinks ReadManufacturerLinks(const TIniFile* links, std::string_view deviceClass) {
  TManufacturerLinks out;
  if (!links) return out;
  for (size_t i = 0; i < 3; ++i) out.Links[i] = links->ReadString(deviceClass, kKeys[i], "");
  return out;
}

void WriteManufacturerLinks(TIniFile* links, std::string_view deviceClass,
                            const TManufacturerLinks& values) {
  if (!links) return;
  for (size_t i = 0; i < 3; ++i) links->WriteString(deviceClass, kKeys[i], values.Links[i]);
  // Saves once after the three keys are set, and only when the INI object reports itself modified.
  if (links->Modified()) links->UpdateFile();
}

std::string ManufacturerCaption(const TIOInterface& device) {
  std::string caption = device.Name;
  // Later carriage returns stay: "A\rB\rC" becomes "A B\rC".
  if (size_t cr = caption.find('\r'); cr != std::string::npos) caption[cr] = ' ';
  return caption;
}
