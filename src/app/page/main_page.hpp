// The main window's page: it stays on the application's own page whatever a link or script asks.
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <string>

namespace nalvo::app {

// Whether `url` lies on `origin` ("nalvo://localhost", or a development server's address).
bool is_on_origin(const QUrl& url, const std::string& origin);

class MainPage final : public QWebEnginePage {
 public:
  // `open_outside` gets the links a person clicked that lead off the application's page.
  MainPage(QWebEngineProfile* profile, std::string origin, std::function<void(const QUrl&)> open_outside);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

 private:
  std::string origin_;
  std::function<void(const QUrl&)> open_outside_;
};

}  // namespace nalvo::app
