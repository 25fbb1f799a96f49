// The default window icon of every window the program opens.
#include "shell/app_icon.hpp"

namespace nalvo::app {

// In the resources "128x128@2x.png" is "256x256.png": Qt would take an "@2x" file for the
// 128-pixel icon drawn on a doubled screen, and windows would get no 256-pixel icon.
QIcon application_icon() {
  QIcon icon;
  for (const char* name : {"32x32.png", "128x128.png", "256x256.png"}) icon.addFile(QString(":/nalvo/icons/") + name);
  return icon;
}

}  // namespace nalvo::app
