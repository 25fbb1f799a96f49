// The agents' DevTools endpoint against chromium's own, paired run by run in the same process: two
// headless chromiums started the same way, one behind the application's endpoint (pipe and
// multiplexer), one with --remote-debugging-port. Figures: Runtime.evaluate round trip, screenshot
// throughput, and the evaluate p99 while another client sits on a full queue without reading.
//   nalvo_bench_devtools [--runs N]
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/json.hpp"
#include "devtools/devtools_host.hpp"
#include "paired_runs.hpp"
#include "platform/process_child.hpp"
#include "platform/socket_peer.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nalvo::Json;

namespace {

// Path of the browser binary used for both endpoints; main exits with 1 when it is not executable
// there.
constexpr const char* chromium = "/usr/bin/chromium";

// Binding port 0 on loopback lets the OS pick a free port; the acceptor closes on return, so the
// port is free again for a browser or the host to take.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
  return probe.local_endpoint().port();
}

// Both browsers get this same list, each with its own profile folder; when the process runs as
// root (euid 0), --no-sandbox is added.
std::vector<std::string> flags(const std::filesystem::path& profile) {
  std::vector<std::string> arguments = {"--headless=new", "--user-data-dir=" + profile.string(), "--no-first-run",
                                        "--disable-background-networking", "--window-size=1280,800"};
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  return arguments;
}

// One HTTP/1.1 GET on loopback; any exception, such as a refused connection while the browser is
// still starting, gives nullopt, which page_path treats as another try.
std::optional<std::string> get(std::uint16_t port, const std::string& target) {
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response.body();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The WebSocket path of the first page that /json/list shows on `port`, once there is one.
std::string page_path(std::uint16_t port) {
  // Polls up to 300 times, 100 ms apart, so about 30 s, before giving up with an exception.
  for (int tries = 0; tries < 300; ++tries) {
    if (std::optional<std::string> body = get(port, "/json/list")) {
      // Parsing without exceptions means a body that is not JSON does not end the polling.
      Json list = Json::parse(*body, nullptr, false);
      for (const Json& entry : list)
        if (entry.value("type", "") == "page") {
          std::string url = entry["webSocketDebuggerUrl"];
          // The debugger URL carries scheme, host and port; only the part from "/devtools/" on is
          // kept, because Client takes the port separately and needs the path for the handshake.
          return url.substr(url.find("/devtools/"));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("no page on port " + std::to_string(port));
}

// Synchronous DevTools client over one WebSocket with its own io_context; ids count up from 1 per
// client.
class Client {
 public:
  Client(std::uint16_t port, const std::string& path) : ws_(io_) {
    ws_.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    // No delay on the socket, so small requests are sent at once rather than held back.
    ws_.next_layer().set_option(tcp::no_delay(true));
    // Raises the message limit to 256 MiB so large answers such as base64 screenshots can be read.
    ws_.read_message_max(256u << 20);
    ws_.handshake("127.0.0.1:" + std::to_string(port), path);
  }
  void send(const std::string& method, const Json& params = Json::object()) {
    Json message = {{"id", ++last_id_}, {"method", method}, {"params", params}};
    ws_.write(asio::buffer(message.dump()));
  }
  // Reads messages until the one whose id equals the latest request, dropping events and any
  // answers to earlier send calls.
  Json call(const std::string& method, const Json& params = Json::object()) {
    send(method, params);
    for (;;) {
      beast::flat_buffer buffer;
      ws_.read(buffer);
      Json answer = Json::parse(beast::buffers_to_string(buffer.data()));
      if (answer.contains("id") && answer["id"] == last_id_) return answer;
    }
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  int last_id_ = 0;
};

// Median of `count` round trips evaluating "1+1", in microseconds.
double evaluate_micros(Client& client, int count) {
  return nalvo::bench::median_micros(count, [&] { client.call("Runtime.evaluate", {{"expression", "1+1"}}); });
}

// Screenshots per second of the page as it stands.
double screenshots_per_second(Client& client, int count) {
  // Rate is count over wall time: 4 screenshots in 0.5 s give 8/s. An answer without "result" is
  // an error answer and ends the benchmark.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    Json shot = client.call("Page.captureScreenshot", {{"format", "png"}});
    if (!shot.contains("result")) throw std::runtime_error("screenshot failed: " + shot.dump().substr(0, 200));
  }
  return count / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A page that makes a screenshot of some weight: colour, text and gradients over the whole window.
void fill_page(Client& client) {
  // Builds 400 spans of 60x30 px, each with a gradient and colour derived from its index, so both
  // pages hold the same costly content to capture.
  const char* script = R"js(document.body.innerHTML = Array.from({length: 400}, (_, i) =>
      `<span style="display:inline-block;width:60px;height:30px;background:linear-gradient(${i}deg,#${(i*2654435761>>>8&0xffffff).toString(16).padStart(6,'0')},#fff)">${i}</span>`).join('');)js";
  client.call("Runtime.evaluate", {{"expression", script}});
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  // "--runs N" takes the following argument; the default is 21, and std::atoi gives 0 for a
  // non-number.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  if (access(chromium, X_OK) != 0) {
    std::fprintf(stderr, "needs %s\n", chromium);
    return 1;
  }
  // One temporary folder per process, holding both profiles, removed at the end.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nalvo-devtools-bench-" + std::to_string(getpid()));

  // Behind the application's endpoint.
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  // Work handed to this callback runs under `mutex`, then wakes every waiter on `changed`, which
  // rechecks `started`.
  auto host = std::make_unique<nalvo::devtools::DevToolsHost>([&](std::function<void()> work) {
    std::lock_guard lock(mutex);
    work();
    changed.notify_all();
  });
  std::uint16_t ours = free_port();
  std::vector<std::string> piped = flags(folder / "piped");
  piped.push_back("--remote-debugging-pipe");
  piped.push_back("about:blank");
  // The start callback sets `started` to 1 when a pid comes back and to -1 on error; messages
  // passed to the last callback are dropped.
  host->start({chromium, piped, ours, nalvo::platform::peer_is_same_user},
             [&](nalvo::Result<std::uint32_t> pid) { started = pid ? 1 : -1; }, [](const std::string&) {});
  {
    std::unique_lock lock(mutex);
    // Blocks until the start callback has set `started`, in either direction.
    changed.wait(lock, [&] { return started != 0; });
  }
  if (started < 0) return 1;

  // Chromium's own endpoint, started the same way but for the port.
  std::uint16_t theirs = free_port();
  std::vector<std::string> ported = flags(folder / "ported");
  ported.push_back("--remote-debugging-port=" + std::to_string(theirs));
  ported.push_back("about:blank");
  int unused[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, unused);
  // Chromium's own endpoint; the returned pid is used at the end to stop it.
  auto baseline_browser = nalvo::platform::spawn_with_socket(chromium, ported, unused[1]);
  if (!baseline_browser) return 1;

  Client subject(ours, page_path(ours));
  Client baseline(theirs, page_path(theirs));
  // Both pages get the same content, so screenshot figures compare like with like.
  for (Client* client : {&subject, &baseline}) fill_page(*client);

  // Short runs, many of them: the machine is shared, and a pair run close together sees the same load.
  auto evaluate = nalvo::bench::paired_runs(runs, [&] { return evaluate_micros(subject, 100); },
                                            [&] { return evaluate_micros(baseline, 100); });
  auto shots = nalvo::bench::paired_runs(runs, [&] { return screenshots_per_second(subject, 4); },
                                         [&] { return screenshots_per_second(baseline, 4); });

  // Another client asks for screenshots it never reads; meanwhile the evaluate round trips.
  auto p99_micros = [](Client& client) {
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
      auto start = std::chrono::steady_clock::now();
      client.call("Runtime.evaluate", {{"expression", "1+1"}});
      times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return nalvo::bench::quantile(times, 0.99);
  };
  // Taken before the stuck client exists, as the reference.
  double quiet_p99 = p99_micros(subject);
  Client stuck(ours, page_path(ours));
  // A second client on the same endpoint page queues 100 screenshot requests and never reads the
  // answers, so they pile up behind it while the subject is timed.
  for (int i = 0; i < 100; ++i) stuck.send("Page.captureScreenshot", {{"format", "png"}});
  double stalled_p99 = p99_micros(subject);

  std::printf("Runtime.evaluate round trip, median of 100 per run, %d runs\n  endpoint ", runs);
  nalvo::bench::print_spread(" us", evaluate.subject);
  std::printf("\n  chromium ");
  nalvo::bench::print_spread(" us", evaluate.baseline);
  std::printf("\nPage.captureScreenshot 1280x800, 4 per run\n  endpoint ");
  nalvo::bench::print_spread("/s", shots.subject);
  std::printf("\n  chromium ");
  nalvo::bench::print_spread("/s", shots.baseline);
  std::printf("\nRuntime.evaluate p99 through the endpoint: %.0f us alone, %.0f us beside a client that never reads\n",
              quiet_p99, stalled_p99);
  std::printf("ratio evaluate time endpoint/chromium: ");
  nalvo::bench::print_spread("x", evaluate.ratio);
  std::printf("\nratio screenshot time endpoint/chromium: ");
  // The ratio is of throughputs; inverting turns it into a time ratio, and low and high swap
  // because 1/x reverses order. Ratios of median 0.6 and range 0.5..0.8 become a median of 1.667
  // and a range of 1.25..2.
  nalvo::bench::Spread inverse{1 / shots.ratio.median, 1 / shots.ratio.high, 1 / shots.ratio.low};
  nalvo::bench::print_spread("x", inverse);
  std::printf("\n");
  // Both browsers end and let go of their profiles before the profiles go.
  host.reset();
  // SIGTERM, then waitpid, so the baseline browser has exited before its profile is removed.
  kill(baseline_browser->pid, SIGTERM);
  waitpid(baseline_browser->pid, nullptr, 0);
  // Removal errors are ignored; the report is already printed.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
