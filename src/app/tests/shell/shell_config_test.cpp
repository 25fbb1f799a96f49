// The compiled-in configuration, the access rules, the opener's schemes, the config thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

#include "shell/app_config.hpp"
#include "shell/config_thread.hpp"
#include "shell/shell_plugins.hpp"
#include "update/update_settings.hpp"

namespace nalvo::app {
namespace {

// The context keeps the address of the page assets it was built from, which the last check
// compares by identity, not by content.
TEST(ApplicationContext, CarriesTheFixedSettings) {
  ApplicationContext context = build_application_context(embedded_page_assets());
  EXPECT_EQ(context.product_name, "Nalvo");
  EXPECT_EQ(context.identifier, "com.orvendel.nalvo");
  EXPECT_EQ(context.version.major, 0u);
  EXPECT_EQ(context.version.minor, 1u);
  EXPECT_EQ(context.version.patch, 1u);
  const MainWindowSettings& window = context.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Nalvo");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1280, 800));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(600, 400));
  EXPECT_FALSE(window.zoom_hot_keys);
  EXPECT_FALSE(window.incognito);
  // The updater's feed and key are the build's deployment settings: none unless the build sets them.
  update::UpdateSettings built = update::built_update_settings();
  // An empty endpoint gives no endpoints at all, not a list holding one empty string.
  EXPECT_EQ(context.updater.endpoints,
            built.endpoint.empty() ? std::vector<std::string>{} : std::vector<std::string>{built.endpoint});
  EXPECT_EQ(context.updater.pubkey, built.pubkey);
  EXPECT_EQ(context.page, &embedded_page_assets());
}

TEST(PageAccessRules, GrantExactlyTheListedOperations) {
  const PageAccessRules rules = build_application_context(embedded_page_assets()).access;
  EXPECT_EQ(rules.window, "main");
  EXPECT_EQ(rules.origin, "nalvo://localhost");
  for (const char* allowed : {"plugin:event|listen", "plugin:event|unlisten", "plugin:clipboard|read_text",
                              "plugin:clipboard|write_text", "plugin:dialog|open", "plugin:opener|open_url",
                              "plugin:opener|reveal_item_in_dir", "plugin:process|restart", "plugin:updater|check"})
    EXPECT_TRUE(rules.allows(allowed)) << allowed;
  // The refused list includes other operations of plugins that are allowed and a name with a
  // trailing space, so matching is per exact operation, not by plugin prefix or trimmed text.
  for (const char* refused : {"plugin:process|exit", "plugin:clipboard|read_image", "plugin:clipboard|write_html",
                              "plugin:clipboard|clear", "plugin:dialog|save", "plugin:dialog|message",
                              "plugin:window|set_size", "plugin:window|close", "plugin:window|show",
                              "plugin:webview|create_webview", "plugin:shell|execute", "plugin:opener|open_path",
                              "plugin:event|listen "})
    EXPECT_FALSE(rules.allows(refused)) << refused;
}

TEST(SemanticVersion, ParsesOnlyThreeNumbers) {
  SemanticVersion version = parse_semantic_version("12.0.345");
  EXPECT_EQ(version.major, 12u);
  EXPECT_EQ(version.patch, 345u);
  // Only exactly three dot-separated numbers parse: empty parts, a fourth part, a suffix, letters
  // and a leading space all throw invalid_argument.
  for (const char* bad : {"", "1", "1.2", "1.2.", "1..3", "a.b.c", "1.2.3.4", "1.2.3-beta", " 1.2.3"})
    EXPECT_THROW(parse_semantic_version(bad), std::invalid_argument) << bad;
}

TEST(Opener, AllowsOnlyTheFourSchemes) {
  for (const char* url : {"https://example.com", "http://localhost:1420/x", "mailto:a@b.c", "tel:+5511999999999"})
    EXPECT_TRUE(opener_allows(url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://example.com", "https:x",
                          "nalvo://localhost/", "", " https://example.com", "data:text/html,hi"})
    EXPECT_FALSE(opener_allows(url)) << url;
}

// The work reads its own thread's stack size through pthread attributes; the bounds require at
// least 8 MiB and less than 9 MiB.
TEST(ConfigThread, RunsTheWorkToItsEndOnAThreadWithAnEightMebibyteStack) {
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  size_t stack = 0;
  // The captured locals are read right after the call, so run_on_config_thread must return only
  // after the work has finished; its result says whether the work ran.
  bool ran = run_on_config_thread([&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  EXPECT_TRUE(ran);
  EXPECT_NE(worker, caller);
  EXPECT_GE(stack, size_t{8 * 1024 * 1024});
  EXPECT_LT(stack, size_t{9 * 1024 * 1024});
}

}  // namespace
}  // namespace nalvo::app
