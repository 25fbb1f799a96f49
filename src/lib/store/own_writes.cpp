// One table for the whole process, since every writer of a path goes through the store; it
// grows by one entry per distinct path written, as the own-write hashes do.
#include "store/own_writes.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

namespace nalvo::store {
namespace {

// A chmod changes only the status time, which is left out: the text is still the store's.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
};

FileIdentity identity_of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool same(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

struct OwnWrites {
  std::mutex mutex;
  std::unordered_map<std::string, FileIdentity> files;
};

// Never destroyed: a writer thread may still be saving while the process exits.
OwnWrites& own_writes() {
  static OwnWrites* table = new OwnWrites;
  return *table;
}

}  // namespace

void remember_own_write(const std::filesystem::path& path, const struct stat& written) {
  OwnWrites& table = own_writes();
  std::lock_guard lock(table.mutex);
  table.files[path.native()] = identity_of(written);
}

bool is_own_write(const std::filesystem::path& path, const struct stat& found) {
  if (!S_ISREG(found.st_mode)) return false;
  OwnWrites& table = own_writes();
  std::lock_guard lock(table.mutex);
  auto known = table.files.find(path.native());
  return known != table.files.end() && same(known->second, identity_of(found));
}

}  // namespace nalvo::store
