/*
 * Picks the console's font, falling back to the system's fixed font when the preferred one is not
 * matched by a fixed-pitch font.
 */
#include "window/console/console_font.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace relay::console {

namespace {

constexpr int kPixelSize = 19;

QFont Styled(QFont font) {
  font.setPixelSize(kPixelSize);
  font.setBold(true);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

QFont ConsoleFont() {
  const QFont preferred = Styled(QFont(QStringLiteral("Courier New")));
  // QFontInfo reports the font actually matched; QFont holds only the request.
  if (QFontInfo(preferred).fixedPitch()) return preferred;
  return Styled(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace relay::console
