/*
 * Converts between 32-bit pixel pictures and JPEG files, handing libjpeg one row of R, G, B bytes
 * at a time. Both directions install an error callback that jumps back into the calling function,
 * which frees the codec and returns false. Writing goes through a temporary file that takes the
 * final name only once complete; packed RGB rows are first widened to 32-bit pixels and then take
 * the same path.
 */
#include "platform/Jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace jpeg {
namespace {

// libjpeg reports fatal errors through a callback that must not return: jump back out.
struct TErrorJump {
  // Must stay the first member: OnError casts libjpeg's pointer to this field back to the whole
  // struct.
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<TErrorJump*>(info->err);
  // The text is copied out before the jump, so it outlives the codec that the handler destroys.
  info->err->format_message(info, e->Message);
  std::longjmp(e->Jump, 1);
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool WriteFile(const std::string& nativePath, int width, int height, const uint32_t* pixels,
               int quality, std::string* error) {
  // Checked before the file is opened, so a refused size touches nothing on disk.
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    SetError(error, "picture size not allowed in a JPEG file");
    return false;
  }
  // An existing picture under the final name stays intact until the rename.
  std::string temp = nativePath + ".part";
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(temp.c_str(), "wb"));
  if (!file) {
    SetError(error, "cannot create " + nativePath);
    return false;
  }
  jpeg_compress_struct info{};
  TErrorJump err;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = OnError;
  std::vector<uint8_t> row((size_t)width * 3);
  // Objects with destructors are declared above this point, so a jump back here skips no
  // destructor.
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&info);
    file.reset();
    std::remove(temp.c_str());
    SetError(error, err.Message);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.get());
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality is clamped, so 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    const uint32_t* src = pixels + (size_t)info.next_scanline * (size_t)width;
    for (int x = 0; x < width; ++x) {
      // The top byte is dropped: 0xFF102030 gives 0x10, 0x20, 0x30.
      row[(size_t)x * 3] = (uint8_t)(src[x] >> 16);
      row[(size_t)x * 3 + 1] = (uint8_t)(src[x] >> 8);
      row[(size_t)x * 3 + 2] = (uint8_t)src[x];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bool ok = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  // release() keeps the deleter from closing the file a second time, and testing ok last makes
  // fclose run even after a failed flush.
  ok = std::fclose(file.release()) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), nativePath.c_str()) != 0) {
    std::remove(temp.c_str());
    SetError(error, "cannot write " + nativePath);
    return false;
  }
  return true;
}

// Padding after each row is skipped: width 3 needs a stride of at least 9, and with 12 the last
// three bytes are ignored.
bool WriteRgb(const std::string& nativePath, int width, int height, const uint8_t* rgb,
              size_t stride) {
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
      !rgb || stride < (size_t)width * 3)
    return false;
  std::vector<uint32_t> pixels((size_t)width * (size_t)height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + (size_t)y * stride;
    for (int x = 0; x < width; ++x, src += 3)
      pixels[(size_t)y * width + x] =
          0xFF000000u | (uint32_t)src[0] << 16 | (uint32_t)src[1] << 8 | src[2];
  }
  return WriteFile(nativePath, width, height, pixels.data(), 75);
}

bool ReadFile(const std::string& nativePath, TImage& image, std::string* error) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(nativePath.c_str(), "rb"));
  if (!file) {
    SetError(error, "cannot open " + nativePath);
    return false;
  }
  jpeg_decompress_struct info{};
  TErrorJump err;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = OnError;
  TImage result;
  std::vector<uint8_t> row;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    SetError(error, err.Message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  jpeg_read_header(&info, TRUE);
  // Has to come after the header, which sets the default, and before decompression starts;
  // greyscale then also arrives as three bytes a pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  result.Width = (int)info.output_width;
  result.Height = (int)info.output_height;
  result.Pixels.resize((size_t)result.Width * (size_t)result.Height);
  row.resize((size_t)result.Width * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which advances output_scanline.
    size_t y = info.output_scanline;
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
    uint32_t* dst = result.Pixels.data() + y * (size_t)result.Width;
    for (int x = 0; x < result.Width; ++x)
      dst[x] = 0xFF000000u | ((uint32_t)row[(size_t)x * 3] << 16) |
               ((uint32_t)row[(size_t)x * 3 + 1] << 8) | row[(size_t)x * 3 + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The caller's image is replaced only here, so a failed read leaves it as it was.
  image = std::move(result);
  return true;
}

}  // namespace jpeg
