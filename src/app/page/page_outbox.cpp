// The outbox to the page: items appended to one growing JSON array, taken whole by the link; past the
// memory bound, whole arrays go to an unlinked file of this user's alone, oldest first.
#include "page/page_outbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/log.hpp"

namespace nalvo::app {

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

std::string json_string(std::string_view text) { return json_text(Json(std::string(text))); }

// An unlinked file only this user can read, in the temporary folder; -1 when none can be made.
int open_spill_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && folder[0] == '/' ? folder : "/tmp");
  int descriptor = open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) log_error("[page-link] sem arquivo para o que a página não leu: " + std::string(std::strerror(errno)) + "\n");
  return descriptor;
}

bool write_all(int descriptor, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t wrote = pwrite(descriptor, data, size, static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
    offset += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

bool read_all(int descriptor, char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t got = pread(descriptor, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

PageOutbox::~PageOutbox() {
  if (spill_ >= 0) close(spill_);
}

void PageOutbox::post_event(std::string_view name, std::string_view payload_json) {
  post_item("[\"event\"," + json_string(name) + ",", payload_json);
}

void PageOutbox::post_answer(std::string_view call_id, bool resolved, std::string_view value_json) {
  post_item("[\"answer\"," + json_string(call_id) + (resolved ? ",true," : ",false,"), value_json);
}

// The first item after a take wakes the link; later ones only append until it takes them.
void PageOutbox::post_item(std::string_view head, std::string_view value_json) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    batch_ += batch_.empty() ? '[' : ',';
    batch_.append(head).append(value_json) += ']';
    if (batch_.size() > memory_limit_) spill();
    wake = !woken_;
    woken_ = true;
  }
  if (wake) wake_();
}

// Under the mutex. The array in memory becomes the file's newest run, as "<length>\n<array>"; without a
// file it stays in memory, which is all that can be done.
void PageOutbox::spill() {
  if (spill_ < 0) spill_ = open_spill_file();
  if (spill_ < 0) return;
  batch_ += ']';
  std::string length = std::to_string(batch_.size()) + "\n";
  if (write_all(spill_, length.data(), length.size(), spill_written_) &&
      write_all(spill_, batch_.data(), batch_.size(), spill_written_ + length.size())) {
    spill_written_ += length.size() + batch_.size();
    batch_.clear();
    batch_.shrink_to_fit();
    return;
  }
  log_error("[page-link] falha ao gravar o que a página não leu: " + std::string(std::strerror(errno)) + "\n");
  batch_.pop_back();
}

// Under the mutex: the file's oldest run; the file is emptied once it is all read.
std::string PageOutbox::read_spilled() {
  char digits[24] = {};
  std::size_t line = 0;
  while (line < sizeof digits - 1 && read_all(spill_, digits + line, 1, spill_read_ + line) && digits[line] != '\n') ++line;
  std::size_t size = std::strtoull(digits, nullptr, 10);
  std::string run(size, '\0');
  bool read = read_all(spill_, run.data(), size, spill_read_ + line + 1);
  spill_read_ += line + 1 + size;
  if (spill_read_ >= spill_written_) {
    spill_read_ = spill_written_ = 0;
    if (ftruncate(spill_, 0) != 0) log_error("[page-link] falha ao esvaziar o arquivo de espera\n");
  }
  if (read) return run;
  log_error("[page-link] falha ao ler o que a página não leu: " + std::string(std::strerror(errno)) + "\n");
  return {};
}

std::string PageOutbox::take() {
  std::string batch;
  std::lock_guard lock(mutex_);
  if (spill_written_ > spill_read_) {
    batch = read_spilled();
  } else {
    batch.swap(batch_);
    if (!batch.empty()) batch += ']';
  }
  woken_ = spill_written_ > spill_read_ || !batch_.empty();
  return batch;
}

bool PageOutbox::waiting() {
  std::lock_guard lock(mutex_);
  return spill_written_ > spill_read_ || !batch_.empty();
}

void PageOutbox::clear() {
  std::lock_guard lock(mutex_);
  batch_.clear();
  woken_ = false;
  if (spill_written_ == 0) return;
  spill_read_ = spill_written_ = 0;
  if (ftruncate(spill_, 0) != 0) log_error("[page-link] falha ao esvaziar o arquivo de espera\n");
}

std::size_t PageOutbox::held_in_memory() {
  std::lock_guard lock(mutex_);
  return batch_.size();
}

}  // namespace nalvo::app
