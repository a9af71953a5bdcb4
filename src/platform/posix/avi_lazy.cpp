// The platform library's clip services: the first Open loads the clip module
// (clip_module.h) and hands every request on to it.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/avi.h"
#include "platform/posix/clip_module.h"
#include "platform/posix/clip_module_file.h"

namespace orbuno::platform {

namespace {

struct ClipModule {
  AviServices* services = nullptr;
  std::string error;  // why it cannot be loaded
};

// The file of the library this code is in.
std::string OwnFile() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnFile), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

ClipModule LoadClipModule() {
  ClipModule module;
  const std::string self = OwnFile();
  // The module finds the rest of the platform in this library: make its
  // symbols global even when whoever loaded it asked for a local scope.
  if (!self.empty()) dlopen(self.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
  const std::string path = self.substr(0, self.rfind('/') + 1) + "liborbuno_clips.so";
  // A module cut short would be loaded, and kill the process where its
  // missing pages are touched; a pipe would hold the loader forever.
  if (const std::string unfit = SharedObjectUnfit(path); !unfit.empty()) {
    module.error = "the clip reader cannot be loaded: " + unfit;
    return module;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    module.error = "the clip reader cannot be loaded: " + std::string(why ? why : path.c_str());
    return module;
  }
  auto entry = reinterpret_cast<AviServices* (*)()>(dlsym(handle, ORBUNO_CLIP_MODULE_ENTRY));
  module.services = entry ? entry() : nullptr;
  if (!module.services) module.error = "the clip reader cannot be loaded: " + path + " has no clip services";
  return module;
}

const ClipModule& TheClipModule() {
  static const ClipModule module = LoadClipModule();
  return module;
}

class LazyAviServices final : public AviServices {
 public:
  std::unique_ptr<AviFile> Open(const std::string& path, std::string* why) override {
    const ClipModule& module = TheClipModule();
    if (!module.services) {
      if (why) *why = module.error;
      return nullptr;
    }
    return module.services->Open(path, why);
  }
};

}  // namespace

AviServices& DefaultAviServices() {
  static LazyAviServices services;
  return services;
}

}  // namespace orbuno::platform
