// The plug-in as a messenger drives it over weeks, in any order: any bytes
// are a script of host messages, user actions, passing time, changed
// settings and damaged files (see session.h). No sequence may crash, hang,
// leak, trip a sanitizer or let a failure out into the host.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "input.h"
#include "install.h"
#include "platform/headless.h"
#include "session.h"

namespace {

std::unique_ptr<orbuno::fuzz::PluginInstall> install;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace headless = orbuno::platform::headless;
  headless::UseVirtualClock();
  headless::SetEchoMessageBoxes(std::getenv("FUZZ_HOST_TRACE") != nullptr);
  try {
    install = std::make_unique<orbuno::fuzz::PluginInstall>(ORBUNO_BIN_DIR);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fuzz_host: %s\n", error.what());
    std::abort();
  }
  std::atexit([] { install.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orbuno::fuzz::Input in(data, size);
  {
    orbuno::fuzz::Session session(*install);
    session.Run(in);
  }
  install->Restore();
  return 0;
}
