// Which OpenGL renderers count as the CPU drawing, and so get the software scene graph.
#include <gtest/gtest.h>

#include "shell/scene_graph_choice.hpp"

namespace nalvo::app {
namespace {

TEST(SceneGraphChoice, SoftwareRenderersAreMesasCpuDrivers) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer (swrast)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"", false},  // no context could be made: Qt's own choice stays
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

TEST(SceneGraphChoice, SoftwareBackendsAreTheNamesQtQuickGivesIt) {
  for (const char* name : {"software", "softwarecontext"}) EXPECT_TRUE(is_software_backend(name)) << name;
  for (const char* name : {"", "opengl", "rhi", "Software"}) EXPECT_FALSE(is_software_backend(name)) << name;
}

}  // namespace
}  // namespace nalvo::app
