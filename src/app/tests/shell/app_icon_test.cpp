// The application icons: the mascot at the three sizes the program carries and shows.
#include "shell/app_icon.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

// The icons live in the shell library's resources, which a test registers by hand.
static void register_shell_resources() { Q_INIT_RESOURCE(shell_resources); }

namespace nalvo::app {
namespace {

// Icons are pixmaps, which need a GUI application (the tests run on the offscreen platform).
bool gui_application() {
  static int argc = 1;
  static char name[] = "nalvo_shell_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

TEST(ApplicationIcon, IsTheMascotAtThirtyTwoOneHundredTwentyEightAndTwoHundredFiftySixPixels) {
  if (!gui_application()) GTEST_SKIP() << "another test made a non-GUI application first";
  register_shell_resources();
  const std::pair<const char*, int> files[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"256x256.png", 256}};
  for (const auto& [name, size] : files) {
    QImage image(QString(":/nalvo/icons/") + name);
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_EQ(image.size(), QSize(size, size)) << name;
    EXPECT_TRUE(image.hasAlphaChannel()) << name;
    // The mascot's face in the middle, transparent corners around it.
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << name;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name;
  }
  QList<QSize> sizes = application_icon().availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{{32, 32}, {128, 128}, {256, 256}}));
}

}  // namespace
}  // namespace nalvo::app
