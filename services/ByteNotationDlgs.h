#pragma once
// The frame and sync dialogs without their widgets: preview lines and texts in three languages.
#include <string>
#include <vector>

// Preview of a frame: " 0D <Wert> 0A" (the data word in the current language), cut at 255
// characters.
std::string FramePreviewLine(const std::string& prefix, const std::string& suffix);
// Preview of a sync string: one blank and two hexadecimal digits per byte.
std::string SyncPreviewLine(const std::string& sync);

// Texts are Windows-1252; a language number outside 0..2 gives the German ones.
struct TFrameDlgTexts {
  std::string Caption, Label1, Label2, Monitor, Cancel, OK;
  std::vector<std::string> Memo;
};
TFrameDlgTexts FrameDlgTexts();

struct TSyncDlgTexts {
  std::string Caption, Label1, Monitor, Cancel, OK;
  std::vector<std::string> Memo;
};
TSyncDlgTexts SyncDlgTexts();

// Edits of the two dialogs take at most this many characters.
inline constexpr int kByteNotationMaxLength = 200;
