#pragma once
// Writing JPEG files through libjpeg(-turbo).
#include <cstdint>
#include <string>

namespace jpeg {

// Compresses a picture of `width` x `height` pixels, rows of 8-bit R, G, B, each row `stride`
// bytes apart, at the library's default quality, and writes it to `nativePath` through a
// temporary file in the same folder (an existing file is replaced only by a complete picture).
// False, with nothing left behind, when the picture is empty or the file cannot be written.
bool WriteRgb(const std::string& nativePath, int width, int height, const uint8_t* rgb, size_t stride);

}  // namespace jpeg
