// Software or OpenGL scene graph, from the OpenGL renderer a context reports.
#include "shell/scene_graph_choice.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <array>
#include <cstdlib>
#include <string>

namespace nalvo::app {

namespace {

std::string current_gl_renderer() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
  const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string name = renderer ? renderer : "";
  context.doneCurrent();
  return name;
}

}  // namespace

bool is_software_renderer(std::string_view gl_renderer) {
  constexpr std::array<std::string_view, 3> software = {"llvmpipe", "softpipe", "swrast"};
  for (std::string_view name : software)
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  return false;
}

void choose_scene_graph() {
  if (std::getenv("QT_QUICK_BACKEND") || std::getenv("QSG_RHI_BACKEND")) return;
  if (is_software_renderer(current_gl_renderer())) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool is_software_backend(std::string_view backend) { return backend == "software" || backend == "softwarecontext"; }

// The backend set through the API wins over the one named in the environment, as in Qt Quick itself.
bool software_scene_graph() {
  QString backend = QQuickWindow::sceneGraphBackend();
  if (backend.isEmpty()) backend = qEnvironmentVariable("QT_QUICK_BACKEND");
  return is_software_backend(backend.toStdString());
}

}  // namespace nalvo::app
