// Reading /json/list of the DevTools port, retrying while the browser is still opening it.
#include "browser/devtools_endpoint.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "common/json.hpp"

namespace nalvo::app {

namespace {

// With 25 attempts 200 ms apart, refused connections are retried for at least about 4.8 s (24
// waits) before the not-opened error.
constexpr int attempts = 25;
constexpr int retry_ms = 200;

// Parsing with exceptions off turns a bad body into a discarded value, which is not an array, so
// the answer is false; entries that are not objects or lack "id" never match.
bool lists_target(const QByteArray& body, const std::string& target_id) {
  Json list = Json::parse(body.toStdString(), nullptr, false);
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Json& entry) {
    return entry.is_object() && entry.value("id", std::string()) == target_id;
  });
}

void ask(QNetworkAccessManager& network, std::uint16_t port, std::string target_id, int left,
         std::function<void(Status)> done) {
  // The request gives up after 3 s without transfer; that timeout is an error other than a
  // refusal, so it ends in the port-taken answer with no retry.
  QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/json/list").arg(port)));
  request.setTransferTimeout(3000);
  QNetworkReply* reply = network.get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [&network, reply, port, target_id, left, done] {
    // deleteLater rather than delete: the reply is still emitting finished while this runs.
    reply->deleteLater();
    // Only a refused connection means the browser has not opened the port yet; the retry timer is
    // tied to `network`, so it is dropped if the manager goes away first.
    if (reply->error() == QNetworkReply::ConnectionRefusedError) {
      if (left <= 1) return done(fail("o Chromium não abriu o DevTools em 127.0.0.1:" + std::to_string(port)));
      QTimer::singleShot(retry_ms, &network,
                         [&network, port, target_id, left, done] { ask(network, port, target_id, left - 1, done); });
      return;
    }
    // Any other network error, or a page list without our target, is reported as the port being
    // held by another program.
    bool ours = reply->error() == QNetworkReply::NoError && lists_target(reply->readAll(), target_id);
    done(ours ? Status() : Status(fail(port_taken_text(port))));
  });
}

}  // namespace

void confirm_devtools_endpoint(QNetworkAccessManager& network, std::uint16_t port, const std::string& target_id,
                               std::function<void(Status)> done) {
  ask(network, port, target_id, attempts, std::move(done));
}

std::string port_taken_text(std::uint16_t port) {
  return "a porta " + std::to_string(port) + " (DevTools) já está em uso por outro programa";
}

}  // namespace nalvo::app
