// Answers the main window's page requests from the asset table; nothing is read from disk.
#include "page/page_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace nalvo::app {

// Host syntax makes the engine parse a host out of each URL of the scheme, which is what
// requestStarted compares with page_host.
void register_page_scheme() {
  QWebEngineUrlScheme scheme(page_scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

PageSchemeHandler::PageSchemeHandler(const PageAssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

// Each failure ends the job at once. A wrong host or an unknown path fails as not found, and an
// asset that exists but cannot be unpacked fails as a failed request.
void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != page_host) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const PageAsset* asset = assets_.resolve(url.path(QUrl::FullyDecoded).toStdString());
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto bytes = unpack_asset(*asset);
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The buffer is a child of the job, so Qt deletes it along with the job. setData copies the
  // bytes, so the unpacked data may go out of scope.
  auto* body = new QBuffer(job);
  body->setData(bytes->data(), static_cast<qsizetype>(bytes->size()));
  job->reply(QByteArray(asset_mime_type(asset->key).data(), asset_mime_type(asset->key).size()), body);
}

}  // namespace nalvo::app
