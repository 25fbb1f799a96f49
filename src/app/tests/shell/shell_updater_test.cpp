// The updater's network side against local servers: an https feed with a test certificate, a plain-http package.
#include "shell/shell_updater.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "update/minisign_fixture.hpp"
#include "tests/test_application.hpp"

namespace nalvo::app {
namespace {

namespace fs = std::filesystem;

// Shared application instance, so the servers and the updater have an event loop to drive their
// sockets.
QCoreApplication& application() { return test_application(); }

// A canned reply for one path; the head always gives a Content-Length equal to the whole body.
struct Route {
  int status = 200;
  std::string body;
  bool hold = false;  // send the first half and wait for release_held()
};

// A tiny HTTP/1.1 server on 127.0.0.1, over TLS when given a certificate; one request per connection.
class LocalServer {
 public:
  // With a certificate the server speaks TLS and does not ask the client for one; without, it is
  // plain TCP. Port 0 lets the system pick a free port, which base() reads back.
  explicit LocalServer(const QSslCertificate* certificate = nullptr, const QSslKey* key = nullptr) {
    if (certificate) {
      auto* tls = new QSslServer();
      QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
      configuration.setLocalCertificate(*certificate);
      configuration.setPrivateKey(*key);
      configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
      tls->setSslConfiguration(configuration);
      server_.reset(tls);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    // The handler's context is the server object, so the connection ends when the server is
    // destroyed.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] { accept(); });
    EXPECT_TRUE(server_->listen(QHostAddress::LocalHost, 0));
  }

  std::string base(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(server_->serverPort());
  }
  void route(const std::string& path, Route route) { routes_[path] = std::move(route); }

  // How many connections have sent half a body and are waiting for release_held().
  size_t held() const { return held_.size(); }

  // Sends each held connection the rest of its body, closes it, and forgets it.
  void release_held() {
    for (auto& [socket, rest] : held_) {
      socket->write(rest.data(), static_cast<qint64>(rest.size()));
      socket->disconnectFromHost();
    }
    held_.clear();
  }

 private:
  // Each connection gets its own buffer, shared with its readyRead handler, because the request
  // head may arrive in pieces.
  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto request = std::make_shared<std::string>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll().toStdString());
        // Waits for the blank line that ends the head; any request body is ignored, and only the
        // method and path of the first line are read.
        if (request->find("\r\n\r\n") == std::string::npos) return;
        std::istringstream line(*request);
        std::string method, path;
        line >> method >> path;
        answer(socket, path);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void answer(QTcpSocket* socket, const std::string& path) {
    auto found = routes_.find(path);
    // An unknown path gets 404 with a fixed body, so a feed that was never routed looks like a
    // missing file.
    Route route = found == routes_.end() ? Route{404, "nada aqui"} : found->second;
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Length: " +
                       std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (route.hold) {
      // Content-Length already names the whole body, so the client sees an unfinished download and
      // keeps waiting; for 1000 bytes, 500 go now and 500 on release.
      std::string first = head + route.body.substr(0, route.body.size() / 2);
      socket->write(first.data(), static_cast<qint64>(first.size()));
      held_.emplace_back(socket, route.body.substr(route.body.size() / 2));
      return;
    }
    std::string whole = head + route.body;
    socket->write(whole.data(), static_cast<qint64>(whole.size()));
    // "Connection: close" and the disconnect after writing keep it to one request per connection.
    socket->disconnectFromHost();
  }

  std::unique_ptr<QTcpServer> server_;
  std::map<std::string, Route> routes_;
  // Held connections, each with the second half of the body it still owes.
  std::vector<std::pair<QPointer<QTcpSocket>, std::string>> held_;
};

// The answer of one call, written from whichever thread answers.
struct Recorded {
  // The updater may answer from another thread, so the outcome is written and read under this
  // mutex.
  std::mutex mutex;
  std::optional<std::pair<bool, Json>> outcome;

  // The answer only stores the resolved flag and the value; the Recorded must outlive the call,
  // which call() ensures by waiting before it returns.
  CommandAnswer answer() {
    return CommandAnswer([this](bool resolved, const Json& value) {
      std::lock_guard lock(mutex);
      outcome.emplace(resolved, value);
    });
  }
  // Runs the event loop until the call is answered (generous deadline).
  std::pair<bool, Json> wait() {
    // Events are pumped because the network replies arrive through this thread's loop; it polls
    // every 20 ms for up to 30 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex);
        if (outcome) return *outcome;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // On timeout the test fails, but a rejection is still returned so the caller's comparisons
    // run.
    ADD_FAILURE() << "the call was never answered";
    return {false, Json("no answer")};
  }
};

class ShellUpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    application();
    certificates_ = new QTemporaryDir();
    QString key_path = certificates_->filePath("key.pem"), cert_path = certificates_->filePath("cert.pem");
    int made = QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                             "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                             "subjectAltName=IP:127.0.0.1", "-keyout", key_path, "-out", cert_path});
    ASSERT_EQ(made, 0) << "openssl could not make the test certificate";
    QFile cert_file(cert_path), key_file(key_path);
    ASSERT_TRUE(cert_file.open(QIODevice::ReadOnly) && key_file.open(QIODevice::ReadOnly));
    certificate_ = new QSslCertificate(cert_file.readAll());
    key_ = new QSslKey(key_file.readAll(), QSsl::Ec);
    // The client trusts the test certificate the way it trusts the system's.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(*certificate_);
    // Replacing the process-wide default makes every later TLS client accept the feed server, with
    // nothing special in the updater.
    QSslConfiguration::setDefaultConfiguration(trusted);
  }

  // Each test gets fresh servers, a fake executable in its own temporary folder, and settings that
  // point at the https feed with the signer's public key.
  void SetUp() override {
    feed_server_ = std::make_unique<LocalServer>(certificate_, key_);
    package_server_ = std::make_unique<LocalServer>();
    executable_ = fs::path(folder_.path().toStdString()) / "nalvo";
    // Known text, so a test can tell whether an update replaced the file.
    std::ofstream(executable_) << "versão antiga";
    settings_ = {feed_server_->base("https") + "/updater/latest.json", signer_.public_key_setting()};
  }

  void TearDown() override {
    // The updater goes first, then every background task it started is joined, so no thread
    // outlives the fixture.
    updater_.reset();
    for (std::thread& thread : background_) thread.join();
  }

  // Replaces any earlier updater, with "0.1.1" as the running version; progress events collect in
  // events_, and each background task runs on a new thread kept in background_.
  ShellUpdater& updater(update::UpdateSettings settings) {
    updater_ = std::make_unique<ShellUpdater>(
        std::move(settings), "0.1.1", executable_, [this](const Json& progress) { events_.push_back(progress); },
        [this](std::function<void()> task) { background_.emplace_back(std::move(task)); });
    return *updater_;
  }
  ShellUpdater& updater() { return updater(settings_); }

  // Serves a feed offering `version` whose package is `package`, signed over `signed_bytes`.
  void offer(const std::string& version, const std::string& package, const std::string& signed_bytes,
             bool hold = false) {
    // The feed gives the version, notes, date and, for this platform's target only, the package
    // URL on the plain-http server with a signature over signed_bytes; signing other bytes than
    // the package makes a forged offer.
    Json feed{{"version", version},
              {"notes", "Correções"},
              {"pub_date", "2025-01-31T12:00:00Z"},
              {"platforms",
               {{std::string(update::platform_target()),
                 {{"url", package_server_->base("http") + "/nalvo-" + version},
                  {"signature", signer_.signature_setting(signed_bytes)}}}}}};
    feed_server_->route("/updater/latest.json", Route{200, feed.dump()});
    package_server_->route("/nalvo-" + version, Route{200, package, hold});
  }

  // Blocks by pumping events until the operation answers, then returns the resolved flag and the
  // value.
  static std::pair<bool, Json> call(const std::function<void(const CommandAnswer&)>& operation) {
    Recorded recorded;
    operation(recorded.answer());
    return recorded.wait();
  }
  std::pair<bool, Json> check() {
    return call([this](const CommandAnswer& answer) { updater_->check(answer); });
  }
  std::pair<bool, Json> download(const std::string& id = "d1") {
    return call([this, id](const CommandAnswer& answer) { updater_->download_and_install(id, answer); });
  }
  std::string installed() const {
    std::ifstream file(executable_);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  static inline QTemporaryDir* certificates_ = nullptr;
  static inline QSslCertificate* certificate_ = nullptr;
  static inline QSslKey* key_ = nullptr;

  QTemporaryDir folder_;
  nalvo::testing::MinisignSigner signer_;
  std::unique_ptr<LocalServer> feed_server_, package_server_;
  fs::path executable_;
  update::UpdateSettings settings_;
  std::unique_ptr<ShellUpdater> updater_;
  std::vector<Json> events_;
  std::vector<std::thread> background_;
};

// Neither case serves anything: no feed resolves to null, and a feed without a public key is
// rejected with a settings error, both without any request.
TEST_F(ShellUpdaterTest, CheckWithoutFeedOrWithBrokenSettingsNeedsNoNetwork) {
  struct Case {
    update::UpdateSettings settings;
    bool resolved;
    Json value;
  };
  const Case cases[] = {
      {{"", ""}, true, nullptr},
      {{"https://host/updater/latest.json", ""}, false,
       "configuração de atualização incompleta: falta NALVO_UPDATE_PUBKEY"},
  };
  for (const Case& c : cases) {
    updater(c.settings);
    auto [resolved, value] = check();
    EXPECT_EQ(resolved, c.resolved) << value;
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(ShellUpdaterTest, CheckFailuresOfTheFeedAreRejected) {
  updater();
  auto [missing_resolved, missing] = check();  // nothing served at the feed's path yet: 404
  EXPECT_FALSE(missing_resolved);
  // rfind(prefix, 0) == 0 checks only that the message starts with the prefix, leaving the rest of
  // the text free.
  EXPECT_EQ(missing.get<std::string>().rfind("falha ao buscar o feed de atualização: ", 0), 0u) << missing;

  feed_server_->route("/updater/latest.json", Route{200, "{não é json"});
  auto [bad_resolved, bad] = check();
  EXPECT_FALSE(bad_resolved);
  EXPECT_EQ(bad.get<std::string>().rfind("feed de atualização inválido: ", 0), 0u) << bad;
}

TEST_F(ShellUpdaterTest, NoNewerVersionMeansNothingPending) {
  offer("0.1.1", "x", "x");
  updater();
  // A version equal to the running one is no update: check resolves null, and a download then
  // finds nothing pending.
  EXPECT_EQ(check(), std::make_pair(true, Json(nullptr)));
  EXPECT_EQ(download(), std::make_pair(false, Json("nenhuma atualização pendente")));
}

TEST_F(ShellUpdaterTest, DownloadsReportsProgressAndInstallsTheVerifiedPackage) {
  // 200000 bytes, enough to arrive in several chunks, so Progress events come between Started and
  // Finished.
  const std::string package(200000, 'N');
  offer("0.2.0", package, package);
  updater();
  // The feed's pub_date comes back as "date".
  EXPECT_EQ(check(), std::make_pair(true, Json{{"version", "0.2.0"}, {"notes", "Correções"},
                                               {"date", "2025-01-31T12:00:00Z"}}));
  EXPECT_EQ(download("abc"), std::make_pair(true, Json(nullptr)));
  EXPECT_EQ(installed(), package);

  ASSERT_GE(events_.size(), 3u);
  // Started carries the full length, Finished carries no data, and every event carries the id
  // given to the download.
  EXPECT_EQ(events_.front(), (Json{{"id", "abc"}, {"event", "Started"}, {"data", {{"contentLength", 200000}}}}));
  EXPECT_EQ(events_.back(), (Json{{"id", "abc"}, {"event", "Finished"}}));
  long long received = 0;
  // Every event between the first and the last is Progress, and their chunk lengths add up to the
  // whole package.
  for (size_t i = 1; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i]["event"], "Progress");
    received += events_[i]["data"]["chunkLength"].get<long long>();
  }
  EXPECT_EQ(received, 200000);
}

TEST_F(ShellUpdaterTest, FailedDownloadOrBadSignatureLeavesTheExecutableAlone) {
  // The signature covers other bytes than the package served, so verification must fail and
  // nothing is installed.
  offer("0.2.0", "pacote adulterado", "pacote original");
  updater();
  ASSERT_TRUE(check().first);
  auto [forged_resolved, forged] = download();
  EXPECT_EQ(std::make_pair(forged_resolved, forged),
            std::make_pair(false, Json("assinatura do pacote de atualização não confere")));
  EXPECT_EQ(installed(), "versão antiga");

  events_.clear();
  // The same version now gets a server error; the download still finds it pending from the earlier
  // check, so no new check is made.
  package_server_->route("/nalvo-0.2.0", Route{500, "erro"});
  auto [failed_resolved, failed] = download();
  EXPECT_FALSE(failed_resolved);
  EXPECT_EQ(failed.get<std::string>().rfind("falha ao baixar a atualização: ", 0), 0u) << failed;
  EXPECT_TRUE(events_.empty()) << "an error page is no progress";
  EXPECT_EQ(installed(), "versão antiga");
}

TEST_F(ShellUpdaterTest, OneDownloadAtATime) {
  const std::string package(1000, 'P');
  // With hold, the package server sends 500 of the 1000 bytes and then waits.
  offer("0.2.0", package, package, /*hold=*/true);
  updater();
  ASSERT_TRUE(check().first);
  Recorded first;
  updater_->download_and_install("d1", first.answer());
  // A second download right after the first is refused at once, before any data has arrived.
  EXPECT_EQ(download("d2"), std::make_pair(false, Json("atualização já em andamento")));
  // Half the package is on its way: the first download is still running.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Pumps events until the package server has sent the first half, so the first download is surely
  // in flight.
  while (package_server_->held() == 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(package_server_->held(), 1u);
  // Still refused while half the package has arrived.
  EXPECT_EQ(download("d3"), std::make_pair(false, Json("atualização já em andamento")));
  // Once the rest is sent, the first download finishes and installs the whole package.
  package_server_->release_held();
  EXPECT_EQ(first.wait(), std::make_pair(true, Json(nullptr)));
  EXPECT_EQ(installed(), package);
}

}  // namespace
}  // namespace nalvo::app
