// The main window's page keeps its top frame on the application's own page.
#include "page/main_page.hpp"

#include <utility>

namespace nalvo::app {

bool is_on_origin(const QUrl& url, const std::string& origin) {
  return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) ==
         QString::fromStdString(origin);
}

MainPage::MainPage(QWebEngineProfile* profile, std::string origin, std::function<void(const QUrl&)> open_outside)
    : QWebEnginePage(profile), origin_(std::move(origin)), open_outside_(std::move(open_outside)) {}

// Leaving the application's page would strand the user on a foreign one with no way back, so the
// top frame never leaves it; a clicked link goes to the opener instead, as a _blank one does.
// Frames (HTML nodes) navigate as they please.
bool MainPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!is_main_frame || is_on_origin(url, origin_)) return true;
  if (type == NavigationTypeLinkClicked && open_outside_) open_outside_(url);
  return false;
}

}  // namespace nalvo::app
