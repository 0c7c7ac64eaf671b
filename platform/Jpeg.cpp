#include "platform/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <jpeglib.h>

namespace jpeg {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back out.
struct TErrorJump {
  jpeg_error_mgr Mgr;
  std::jmp_buf Back;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrorJump*>(info->err)->Back, 1); }
void NoMessage(j_common_ptr) {}

// Kept out of WriteRgb so that no object with a destructor lives across the setjmp.
bool Compress(std::FILE* file, int width, int height, const uint8_t* rgb, size_t stride) {
  jpeg_compress_struct info;
  TErrorJump err;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = &ErrorExit;
  err.Mgr.output_message = &NoMessage;
  if (setjmp(err.Back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool WriteRgb(const std::string& nativePath, int width, int height, const uint8_t* rgb, size_t stride) {
  if (width <= 0 || height <= 0 || width > 65500 || height > 65500 || !rgb || stride < size_t(width) * 3)
    return false;
  std::string temp = nativePath + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return false;
  bool ok = Compress(file, width, height, rgb, stride);
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temp.c_str(), nativePath.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace jpeg
