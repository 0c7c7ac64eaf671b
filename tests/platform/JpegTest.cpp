/*
 * Writes small RGB pictures and decodes them again with libjpeg to compare size and colours.
 * Decode returns an empty picture of size 0 if the file can't be opened, and the size checks then
 * end the test before a pixel is indexed. Calls that must be refused have to leave the folder
 * empty.
 */
#include "platform/Jpeg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "support/TempDir.h"

namespace {

struct TDecoded {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};

TDecoded Decode(const std::string& path) {
  TDecoded d;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // Must be set before decompression starts. The buffer below counts on three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  d.Width = (int)info.output_width;
  d.Height = (int)info.output_height;
  d.Rgb.resize(size_t(d.Width) * d.Height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d.Rgb.data() + size_t(info.output_scanline) * d.Width * 3;
    // Each call moves output_scanline on, which picks the next row and ends the loop.
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return d;
}

}  // namespace

TEST(Jpeg, APictureReadsBackWithItsSizeAndColours) {
  TempDir dir;
  // 40 x 20, left half red, right half blue, rows padded to 128 bytes.
  const int w = 40, h = 20;
  const size_t stride = 128;
  // A row uses 40 * 3 = 120 of its 128 bytes. The grey filling in the other 8 would show up if the
  // writer ignored the stride.
  std::vector<uint8_t> rgb(stride * h, 0x55);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[y * stride + x * 3];
      p[0] = x < w / 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < w / 2 ? 0 : 255;
    }
  std::string path = dir.Path() + "/pic.JPG";
  ASSERT_TRUE(jpeg::WriteRgb(path, w, h, rgb.data(), stride));
  TDecoded d = Decode(path);
  ASSERT_EQ(d.Width, w);
  ASSERT_EQ(d.Height, h);
  auto at = [&](int x, int y, int c) { return (int)d.Rgb[(size_t(y) * w + x) * 3 + c]; };
  // JPEG is lossy, so the checks use wide limits and points well away from the colour edge at x =
  // 20.
  EXPECT_GT(at(5, 10, 0), 200);
  EXPECT_LT(at(5, 10, 2), 60);
  EXPECT_GT(at(35, 10, 2), 200);
  EXPECT_LT(at(35, 10, 0), 60);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(Jpeg, NothingIsWrittenForAnEmptyPictureOrAFolderThatIsNotThere) {
  TempDir dir;
  std::vector<uint8_t> rgb(3 * 4, 0);
  EXPECT_FALSE(jpeg::WriteRgb(dir.Path() + "/a.jpg", 0, 1, rgb.data(), 3));
  EXPECT_FALSE(jpeg::WriteRgb(dir.Path() + "/a.jpg", 2, 2, rgb.data(), 3));  // stride too short
  EXPECT_FALSE(jpeg::WriteRgb(dir.Path() + "/missing/a.jpg", 2, 2, rgb.data(), 6));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
