// Absolute-URL parsing with the checks the URL standard makes on special schemes.
#include "browser_url.hpp"

#include <QSet>

namespace nalvo::app {

namespace {
const QSet<QString> special_schemes = {"http", "https", "ws", "wss", "ftp"};
}

Result<QUrl> parse_absolute_url(const std::string& text) {
  // Tolerant, as the URL standard is with spaces and "<" in paths; hosts and ports are still checked.
  QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
  if (!url.isValid()) return fail(url.errorString().toStdString());
  if (url.scheme().isEmpty()) return fail("relative URL without a base");
  if (special_schemes.contains(url.scheme()) && url.host().isEmpty()) return fail("empty host");
  return url;
}

}  // namespace nalvo::app
