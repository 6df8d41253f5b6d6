/*
 * Settles on a style sheet by trying files in turn until one opens, ending with the built-in
 * resource.
 */
#include "window/qt/skin.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace relay::window {

namespace {

bool ReadText(const QString& path, QString& text) {
  QFile file(path);
  // On failure `text` stays untouched, ready for the next try.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  text = QString::fromUtf8(file.readAll());
  return true;
}

}  // namespace

Skin LoadSkin(const QString& skin_dir, const QString& name) {
  const QDir dir(skin_dir);
  Skin skin{name, {}};
  // An empty path would make QDir mean the current directory, so it goes straight to the built-in
  // skin.
  if (!skin_dir.isEmpty()) {
    if (ReadText(dir.filePath(name + ".qss"), skin.style_sheet)) return skin;
    if (ReadText(dir.filePath(name + "/style.qss"), skin.style_sheet)) return skin;
  }
  skin.name = kInternalSkinName;
  ReadText(":/skins/office2010-blue.qss", skin.style_sheet);
  return skin;
}

QString DefaultSkinDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/relay-panel/skins";
}

}  // namespace relay::window
