// Which scene graph draws the web views: Qt's software one where OpenGL itself is drawn by the CPU.
#pragma once

#include <string_view>

namespace nalvo::app {

// Renderers that are the CPU drawing for OpenGL (Mesa's llvmpipe and softpipe, and its swrast).
bool is_software_renderer(std::string_view gl_renderer);

// Where OpenGL is drawn in software (a machine without a graphics driver, a virtual or remote
// display), composing the page through it costs the GUI thread several times what Qt's software
// scene graph does; there the views use that one. A choice the user made through QT_QUICK_BACKEND
// or QSG_RHI_BACKEND stays. Call after the QApplication is made, before the first web view.
void choose_scene_graph();

// Names under which Qt Quick knows its software scene graph.
bool is_software_backend(std::string_view backend);

// Whether the views are composed by Qt's software scene graph, by this choice or the user's.
bool software_scene_graph();

}  // namespace nalvo::app
