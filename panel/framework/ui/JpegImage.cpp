/*
 * Flattens a picture onto white and hands its RGB bytes to the JPEG writer; icons are first turned
 * into a picture at their largest size.
 */
#include "panel/framework/ui/JpegImage.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include "platform/Jpeg.h"
#include "platform/Paths.h"

bool SaveImageJpeg(const QImage& image, const std::string& nativePath) {
  if (image.isNull() || !paths::CreateParentFolders(nativePath)) return false;
  QImage rgb(image.size(), QImage::Format_RGB888);
  rgb.fill(Qt::white);
  {
    QPainter p(&rgb);
    p.drawImage(0, 0, image);
  }
  // The stride goes along because QImage pads rows to four bytes: 3 pixels take 12 bytes, not 9.
  return jpeg::WriteRgb(nativePath, rgb.width(), rgb.height(), rgb.constBits(),
                        (size_t)rgb.bytesPerLine());
}

bool SaveIconJpeg(const QIcon& icon, const std::string& nativePath) {
  if (icon.isNull()) return false;
  QSize size(32, 32);
  for (const QSize& s : icon.availableSizes())
    if (s.width() * s.height() > size.width() * size.height()) size = s;
  return SaveImageJpeg(icon.pixmap(size).toImage(), nativePath);
}
