// Classes by a key of the owner's choosing (a class name, a protocol with a
// folder, a command): remembers what a search of plug-ins or a probe of a
// class found, beside the runtime's own table of classes by name. Safe
// from several threads.
#ifndef TRV_OBJCRUNTIME_CLASSCACHE_H
#define TRV_OBJCRUNTIME_CLASSCACHE_H

#include <objcruntime/Runtime.h>

#include <map>
#include <mutex>
#include <string>

namespace objc {

class ClassCache {
 public:
  // The class cached under the key, or null.
  Class find(const std::string& key) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = classes_.find(key);
    return found == classes_.end() ? nullptr : found->second;
  }
  // Caches the class under the key, in place of an earlier one.
  void set(const std::string& key, Class cls) {
    std::lock_guard<std::mutex> guard(lock_);
    classes_[key] = cls;
  }
  // Caches the class unless the key has one already (the first one stays).
  void add(const std::string& key, Class cls) {
    std::lock_guard<std::mutex> guard(lock_);
    classes_.emplace(key, cls);
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, Class> classes_;
};

}  // namespace objc

#endif
