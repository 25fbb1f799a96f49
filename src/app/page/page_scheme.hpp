// The custom scheme nalvo://localhost/ that serves the embedded page from memory.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "page/page_assets.hpp"

namespace nalvo::app {

inline constexpr const char* page_scheme = "nalvo";
inline constexpr const char* page_host = "localhost";

// Declares the scheme to the engine (secure, local, CORS-enabled); before the application exists.
void register_page_scheme();

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const PageAssetTable& assets, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const PageAssetTable& assets_;
};

}  // namespace nalvo::app
