/*
 * Passes the exports of elements to the desktop as request objects and reads and writes picture
 * files. The dialog functions fill a request, let the desktop run it and read the answer from the
 * same object. Empty pictures are refused before a file is touched.
 */
#include "panel/framework/ElementFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "panel/framework/Bitmap.h"
#include "platform/Jpeg.h"
#include "services/Desktop.h"

std::string AskSaveFileName(const std::string& filter, const std::string& defaultExt,
                            const std::string& proposed) {
  TSaveFileRequest request{filter, defaultExt, proposed};
  if (Desktop().RunDialog(request, 2) != 1) return {};
  return request.FileName;
}

void CopyTextToClipboard(const std::string& text) {
  TClipboardText clip{text};
  Desktop().RunDialog(clip, 0);
}

bool SaveBitmapAsJpeg(const TBitmap& bitmap, const std::string& nativePath) {
  if (bitmap.Empty()) return false;
  return jpeg::WriteFile(nativePath, bitmap.Width(), bitmap.Height(), bitmap.Bits(), 90);
}

bool SaveBitmapAsBmp(const TBitmap& bitmap, const std::string& nativePath) {
  if (bitmap.Empty()) return false;
  std::vector<uint8_t> bytes = bitmap.SaveToBmp();
  // Written beside the target and renamed at the end, so a failed write leaves an old file of that
  // name whole.
  std::string temp = nativePath + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    // Closed by hand because buffered bytes may reach the disk only now; a full disk shows in the
    // test that follows, before the rename.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), nativePath.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool LoadBitmapFile(const std::string& nativePath, TBitmap& bitmap) {
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The content decides, not the file extension: files that begin with "BM" go to the BMP reader,
  // others are tried as JPEG.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return bitmap.LoadFromBmp(bytes);
  jpeg::TImage image;
  if (!jpeg::ReadFile(nativePath, image)) return false;
  // Filled apart from the caller's bitmap, which is replaced once the whole picture has been read.
  TBitmap read(image.Width, image.Height);
  std::copy(image.Pixels.begin(), image.Pixels.end(), read.Bits());
  read.Touch();
  bitmap = std::move(read);
  return true;
}
