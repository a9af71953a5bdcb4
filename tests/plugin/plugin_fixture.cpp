/*
 * Builds the sandbox each plug-in test runs in. PluginFolder makes a private temporary folder
 * holding a copy of the built plug-in and its data files, and deletes it afterwards. PluginTest
 * resets the headless platform's shared records and drives a test host that loads that copy
 * through dlopen. Its destructor releases the host before closing the library. The free helpers
 * read translations, search for random seeds and convert between UTF-8 and UTF-16.
 */
#include "plugin_fixture.h"

#include <dlfcn.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/IniText.h"
#include "engine/Random.h"
#include "platform/ole.h"
#include "platform/text.h"

namespace orbuno::testing {

namespace headless = platform::headless;

PluginFolder::PluginFolder() {
  std::random_device random;
  // A random number is added to the name, for example orbuno-test-123456, to keep folders from
  // different runs apart.
  dir_ = fs::temp_directory_path() / ("orbuno-test-" + std::to_string(random()));
  fs::create_directories(dir_);
  // The copies are recursive, so the images and dict folders come over as whole trees.
  for (const char* item : {"Orbuno.so", "Translations.ini", "orbuno.ico", "images", "dict"}) Install(item);
}

void PluginFolder::Install(const std::string& name) const {
  fs::copy(fs::path(ORBUNO_BIN_DIR) / name, dir_ / name, fs::copy_options::recursive);
}

PluginFolder::~PluginFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(dir_, ignored);
}

fs::path PluginFolder::Library() const { return dir_ / "Orbuno.so"; }

void PluginFolder::Remove(const std::string& name) const { fs::remove_all(dir_ / name); }

void PluginFolder::Write(const std::string& name, const std::string& bytes) const {
  // Parent folders are created first, so nested names such as "elsewhere/Mine.ini" work. Binary
  // mode keeps the bytes unchanged.
  fs::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

std::string PluginFolder::Read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::u16string PluginFolder::Path(const std::string& name) const { return U((dir_ / name).string()); }

// Looks up key in the language section of the installed Translations.ini. Only the first "%s" is
// replaced, so a text with two keeps the second one as it is.
std::u16string Translation(const PluginFolder& folder, std::string_view language, std::string_view key,
                           std::u16string_view argument) {
  const engine::IniFile ini = engine::IniFile::Parse(folder.Read("Translations.ini"));
  std::u16string text = engine::ReadText(ini, language, key);
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, argument);
  return text;
}

// Tries seeds 0, 1, 2 and so on, returning the first whose first Below(of) draw equals index, so a
// test can decide what the plug-in's first draw will be.
std::uint32_t SeedDrawingFirst(std::uint32_t index, std::uint32_t of) {
  for (std::uint32_t seed = 0;; ++seed)
    if (engine::Random(seed).Below(of) == index) return seed;
}

PluginTest::PluginTest() : host_(std::make_unique<host::Host>()) {
  // Each test gets a virtual clock and empty global records, so nothing carries over from the
  // previous test.
  headless::UseVirtualClock();
  headless::ClearMessageBoxes();
  headless::SetEchoMessageBoxes(false);
  headless::ClearShellOpened();
  headless::CloseMenu();
  headless::ResetWindows();
}

PluginTest::~PluginTest() {
  host_.reset();  // releases the plug-in before its folder goes
  // The library is closed only after the host, and with it the plug-in, is gone.
  if (module_) dlclose(module_);
}

void PluginTest::Load(host::HostOptions options) {
  // Printing of fade windows is always switched off, whatever the caller passes.
  options.printFadeWindows = false;
  host_->SetOptions(options);
  // The library copy gives the plug-in its folder; the object is the one
  // linked into the test, so the test can look inside it.
  module_ = dlopen(folder_.Library().c_str(), RTLD_NOW | RTLD_LOCAL);
  // The assertion returns from Load on failure, so the host is never given a null module.
  ASSERT_NE(module_, nullptr) << dlerror();
  // The plug-in object comes from the code linked into the test, while the loaded module's handle
  // is passed along as a host word.
  host_->UsePlugin(&CreatePlugin, reinterpret_cast<HostWord>(module_));
  host_->Describe();
}

void PluginTest::Start(host::HostOptions options) {
  Load(options);
  host_->Start();
}

// Casts the host's plug-in pointer without a check; valid only after Load.
TQipPlugin& PluginTest::Plugin() const { return *static_cast<TQipPlugin*>(host_->Plugin()); }

const std::vector<headless::MessageBoxRecord>& PluginTest::Boxes() const { return headless::MessageBoxes(); }

void StoreText(char16_t*& slot, std::u16string_view text) {
  platform::OleFreeString(slot);
  slot = platform::OleAllocString(text);
}

std::u16string U(const std::string& utf8) { return platform::FromUtf8(utf8); }
std::string Utf8(const std::u16string& text) { return platform::ToUtf8(text); }

}  // namespace orbuno::testing
