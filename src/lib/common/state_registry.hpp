// Typed registry of the shared state objects: one object per type, for the life of the process.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace nalvo {

class StateRegistry {
 public:
  // Registers `object` as the one of type T; a second registration of a type is refused.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    return objects_.emplace(std::type_index(typeid(T)), std::move(object)).second;
  }

  // The registered object of type T, or null when none was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(std::type_index(typeid(T)));
    if (found == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace nalvo
