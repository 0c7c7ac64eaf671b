#pragma once
// JPEG files through libjpeg-turbo: pictures of 32-bit pixels (0xFFRRGGBB, rows from the top)
// written as baseline colour JPEGs and read back. File names are native paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jpeg {

// Writes `width` x `height` pixels at `quality` (1..100); false, with the reason in `error`,
// when the file cannot be written (nothing is left behind then).
bool WriteFile(const std::string& nativePath, int width, int height, const uint32_t* pixels,
               int quality, std::string* error = nullptr);

// The same from rows of 8-bit R, G, B, each row `stride` bytes apart, at the library's default
// quality (75); false for an empty picture or rows shorter than the width.
bool WriteRgb(const std::string& nativePath, int width, int height, const uint8_t* rgb,
              size_t stride);

struct TImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
// Reads a JPEG file (colour or greyscale); false, with the reason, for a missing file or one
// that is not a JPEG picture.
bool ReadFile(const std::string& nativePath, TImage& image, std::string* error = nullptr);

}  // namespace jpeg
