// Fetching the update feed and the package with QNetworkAccessManager; the core picks, verifies and installs.
#include "shell/shell_updater.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "update/updater.hpp"

namespace nalvo::app {

namespace {

// Passed to setTransferTimeout below, so a transfer with no data moving for 30 seconds is aborted
// and ends as a failed reply.
constexpr int transfer_timeout_ms = 30000;

bool http_success(QNetworkReply* reply) {
  QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply without an HTTP status counts as code 0, which is never a success.
  int code = status.isValid() ? status.toInt() : 0;
  return code >= 200 && code < 300;
}

// A reply counts only when Qt reported no error and the status is in 200–299; both feed and
// package go through this.
bool succeeded(QNetworkReply* reply) { return reply->error() == QNetworkReply::NoError && http_success(reply); }

// Qt's own text when it saw an error; otherwise the status that was not a success.
std::string failure_text(QNetworkReply* reply) {
  if (reply->error() != QNetworkReply::NoError) return reply->errorString().toStdString();
  QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return "resposta sem status HTTP";
  return "HTTP " + std::to_string(status.toInt());
}

}  // namespace

ShellUpdater::ShellUpdater(update::UpdateSettings settings, std::string current_version,
                           std::filesystem::path executable, ProgressSink progress, BackgroundRunner background)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      executable_(std::move(executable)),
      progress_(std::move(progress)),
      background_(std::move(background)) {}

ShellUpdater::~ShellUpdater() = default;

// A GET that follows only redirects that stay as safe, and gives up after a stalled transfer.
QNetworkReply* ShellUpdater::get(const std::string& url) {
  // Made on the first request and then kept, so the feed check and the package download share one
  // manager.
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(transfer_timeout_ms);
  return network_->get(request);
}

// Three outcomes: a reject when the settings cannot say whether updates are on, null when they are
// off or no newer version is offered, otherwise the offer's version, notes and date.
void ShellUpdater::check(const CommandAnswer& answer) {
  auto enabled = update::updates_enabled(settings_);
  if (!enabled) {
    answer.reject(enabled.error());
    return;
  }
  if (!*enabled) {
    answer.resolve(nullptr);
    return;
  }
  QNetworkReply* reply = get(settings_.endpoint);
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, answer] {
    // Deferred, because the reply emitted this signal and is still read below.
    reply->deleteLater();
    if (!succeeded(reply)) {
      answer.reject("falha ao buscar o feed de atualização: " + failure_text(reply));
      return;
    }
    QByteArray body = reply->readAll();
    auto picked = update::pick_update(std::string_view(body.constData(), body.size()), current_version_);
    if (!picked) {
      answer.reject(picked.error());
      return;
    }
    if (!*picked) {
      answer.resolve(nullptr);
      return;
    }
    // Kept for download_and_install; a check that finds nothing leaves an earlier offer in place.
    pending_ = **picked;
    answer.resolve(Json{{"version", pending_->version}, {"notes", pending_->notes}, {"date", pending_->pub_date}});
  });
}

void ShellUpdater::download_and_install(const std::string& id, const CommandAnswer& answer) {
  if (!pending_) {
    answer.reject("nenhuma atualização pendente");
    return;
  }
  // exchange returns the old flag, so a second call while one runs sees true and is rejected; the
  // flag is cleared on a failed transfer or after the install attempt.
  if (running_->exchange(true)) {
    answer.reject("atualização já em andamento");
    return;
  }
  // A later check may replace the pending update; this download goes on with the one it started with.
  auto offered = std::make_shared<update::OfferedUpdate>(*pending_);
  auto body = std::make_shared<std::string>();
  auto started = std::make_shared<bool>(false);
  QNetworkReply* reply = get(offered->url);

  // Builds e.g. {"id":"7","event":"Progress","data":{"chunkLength":4096}}; "data" is left out when
  // none is given.
  auto report = [progress = progress_, id](const char* event, std::optional<Json> data) {
    Json payload{{"id", id}, {"event", event}};
    if (data) payload["data"] = std::move(*data);
    progress(payload);
  };
  // The shared flag makes "Started" go out once, at the first good chunk or, for an empty package,
  // at the end.
  auto start = [reply, started, report] {
    if (*started) return;
    *started = true;
    Json data = Json::object();
    QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) data["contentLength"] = length.toLongLong();
    report("Started", data);
  };
  // Chunks of an error page are not progress of the package.
  auto take_chunk = [reply, body, start, report] {
    QByteArray chunk = reply->readAll();
    // Empty reads are skipped, and so is the body of a reply whose status is not a success.
    if (chunk.isEmpty() || !http_success(reply)) return;
    start();
    body->append(chunk.constData(), chunk.size());
    report("Progress", Json{{"chunkLength", chunk.size()}});
  };

  QObject::connect(reply, &QNetworkReply::readyRead, reply, take_chunk);
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, offered, body, start, report, take_chunk, answer, running = running_] {
                     reply->deleteLater();
                     if (!succeeded(reply)) {
                       running->store(false);
                       answer.reject("falha ao baixar a atualização: " + failure_text(reply));
                       return;
                     }
                     // Drains bytes that came after the last readyRead, then makes sure "Started"
                     // precedes "Finished" even when no chunk arrived.
                     take_chunk();
                     start();
                     report("Finished", std::nullopt);
                     // Installing runs on the background runner with copies of the settings and
                     // path; the shared offer and body outlive the reply, and the flag is cleared
                     // before the call is answered.
                     background_([settings = settings_, executable = executable_, offered, body, answer, running] {
                       Status installed = update::install_update(settings, *offered, *body, executable);
                       running->store(false);
                       if (installed) answer.resolve(nullptr);
                       else answer.reject(installed.error());
                     });
                   });
}

}  // namespace nalvo::app
