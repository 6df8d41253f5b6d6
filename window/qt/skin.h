#pragma once

#include <QString>

namespace relay::window {

struct Skin {
  QString name;
  QString style_sheet;
};

inline constexpr char kSkinName[] = "Office2010 Blue";
inline constexpr char kInternalSkinName[] = "Office2010 Blue (internal)";

// The skin the window is drawn in. An external skin in `skinDir` wins: first
// the file "<name>.qss", then the folder "<name>" holding "style.qss"; without
// either, the one skin built into the program.
Skin LoadSkin(const QString& skin_dir, const QString& name = kSkinName);

// Where external skins are looked for: ~/.local/share/relay-panel/skins.
QString DefaultSkinDir();

}  // namespace relay::window
