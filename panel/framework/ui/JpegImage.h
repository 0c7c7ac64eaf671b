#pragma once
// Pictures of the screen side written as JPEG files for the web pages.
#include <string>

class QImage;
class QIcon;

// Writes the picture (transparent parts on white) as a JPEG file at the native path, creating
// its folder; false when it is empty or cannot be written.
bool SaveImageJpeg(const QImage& image, const std::string& nativePath);
// The icon at its largest size (32 x 32 when it has no sizes of its own).
bool SaveIconJpeg(const QIcon& icon, const std::string& nativePath);
