#pragma once
// What elements hand to the desktop when they export: a file name asked of the user, a text put
// on the clipboard, pictures saved as JPEG or BMP files. The requests go through the desktop's
// dialogs by model (services/Desktop.h), so tests answer them and headless runs get nothing.
#include <string>

class TBitmap;

// A save dialog: `Filter` in the "Text|*.EXT" form of the records, `DefaultExt` without a dot,
// `FileName` the proposed name; after OK `FileName` holds the chosen native path. The dialog asks
// before an existing file is replaced.
struct TSaveFileRequest {
  std::string Filter;
  std::string DefaultExt;
  std::string FileName;
};
// The chosen native path; empty after Cancel or without a desktop dialog.
std::string AskSaveFileName(const std::string& filter, const std::string& defaultExt,
                            const std::string& proposed = {});

// A text for the clipboard (Windows-1252).
struct TClipboardText {
  std::string Text;
};
void CopyTextToClipboard(const std::string& text);

// The picture as a JPEG file of good quality / as a 24-bit BMP file; false when it cannot be
// written (an old file of that name stays).
bool SaveBitmapAsJpeg(const TBitmap& bitmap, const std::string& nativePath);
bool SaveBitmapAsBmp(const TBitmap& bitmap, const std::string& nativePath);
// A JPEG or BMP file read into `bitmap`; false (bitmap unchanged) for a file that is neither.
bool LoadBitmapFile(const std::string& nativePath, TBitmap& bitmap);
