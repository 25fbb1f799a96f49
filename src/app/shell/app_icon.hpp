// The application's icon, made from the mascot pictures in icons/ that the program carries.
#pragma once

#include <QIcon>

namespace nalvo::app {

// The icon at 32, 128 and 256 pixels; the window system shows the size it needs.
QIcon application_icon();

}  // namespace nalvo::app
