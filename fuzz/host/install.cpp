#include "install.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"

namespace orbuno::fuzz {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Files a fault may replace or remove, kept to put them back.
const char* const kKeptFiles[] = {"Translations.ini", "orbuno.ico", "dict/Standard.ini", "images/orbuno20.png",
                                  "Orbuno.avi"};

// Dictionaries beside the shipped ones, for the settings to name.
const std::pair<const char*, const char*> kExtraFiles[] = {
    {"bad.ini", "[ENGLISH]\r\nCount=3\r\nStr1=only one\r\n"},
    {"empty.ini", ""},
    {"russian.ini", "[RUSSIAN]\r\nCount=1\r\nStr1=\xD0\x94\xD0\xB0.\r\n"},
    {"cp1251.ini", "[ENGLISH]\r\nCount=1\r\nStr1=\xC4\xE0.\r\n"},
    {"zero.ini", "[ENGLISH]\r\nCount=0\r\n"},
};

}  // namespace

PluginInstall::PluginInstall(const fs::path& buildBin) {
  std::random_device random;
  dir_ = fs::temp_directory_path() / ("orbuno-fuzz-" + std::to_string(random()));
  fs::create_directories(dir_ / "cwd");
  fs::copy_file(buildBin / "Orbuno.so", dir_ / "Orbuno.so");
  for (const char* item : {"Translations.ini", "orbuno.ico", "images", "dict", "Orbuno.avi"})
    if (fs::exists(buildBin / item)) fs::copy(buildBin / item, dir_ / item, fs::copy_options::recursive);
  for (const auto& [name, bytes] : kExtraFiles) Write(name, bytes);
  for (const char* name : kKeptFiles)
    if (fs::exists(dir_ / name)) pristine_[name] = ReadAll(dir_ / name);

  // Loaded once: every session's host gets the same module, as a messenger
  // that keeps the library loaded between a release and the next creation.
  module_ = dlopen((dir_ / "Orbuno.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
  create_ = reinterpret_cast<CreatePluginFunction>(dlsym(module_, kCreatePluginExport));
  if (!create_) throw std::runtime_error("the plug-in has no export");
}

PluginInstall::~PluginInstall() {
  // The library stays loaded: the run is ending, and its code may still be named.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::u16string PluginInstall::Path(const std::string& name) const {
  return platform::FromUtf8(name.empty() ? dir_.string() : (dir_ / name).string());
}

void PluginInstall::Write(const std::string& name, const std::string& bytes) {
  Remove(name);  // what stands there may be a folder or a pipe
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

void PluginInstall::MakePipe(const std::string& name) {
  Remove(name);
  ::mkfifo((dir_ / name).c_str(), 0666);
}

void PluginInstall::Remove(const std::string& name) {
  std::error_code ignored;
  fs::remove_all(dir_ / name, ignored);
}

void PluginInstall::Damage(std::uint8_t fault) {
  damaged_ = true;
  switch (fault % 16) {
    case 0: Remove("Translations.ini"); break;
    case 1: Write("Translations.ini", "\xFF\xFE[ENG\0LISH]\r\nFireUp=\xC3(\r\n[=\r\n"s); break;
    case 2: Write("Translations.ini", "[ENGLISH]\r\n[RUSSIAN]\r\n"); break;  // sections without keys
    case 3: Remove("orbuno.ico"); break;
    case 4: Write("orbuno.ico", "not an icon"); break;
    case 5: Write("dict/Standard.ini", "[ENGLISH]\r\nCount=abc\r\nStr1=\r\n"); break;
    case 6: Remove("dict/Standard.ini"); break;
    case 7: Write("images/orbuno20.png", "\x89PNG\r\n\x1A\n broken"); break;
    case 8: Remove("images/orbuno20.png"); break;
    case 9:  // the log's name taken by a folder
      Remove("Orbuno.log");
      fs::create_directories(dir_ / "Orbuno.log");
      break;
    case 10: Write("Orbuno.avi", "RIFF\x10\0\0\0AVI LIST"s); break;  // a clip cut short
    case 11: Write("dict/Standard.ini", "[ENGLISH]\r\nCount=2\r\nStr1=\xE9t\xE9\r\nStr2=ok\r\n"); break;
    // Named pipes where files belong: opening one must not wait for a writer or reader.
    case 12: MakePipe("Orbuno.log"); break;
    case 13: MakePipe("dict/Standard.ini"); break;
    case 14: MakePipe("Translations.ini"); break;
    default: Remove("Orbuno.avi"); break;
  }
}

void PluginInstall::Restore() {
  for (const char* name : {"Orbuno.log", "other.log", "logs"}) Remove(name);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir_ / "cwd", ignored)) fs::remove_all(entry.path(), ignored);
  if (!damaged_) return;
  fs::create_directories(dir_ / "images");
  fs::create_directories(dir_ / "dict");
  for (const auto& [name, bytes] : pristine_) Write(name, bytes);
  damaged_ = false;
}

}  // namespace orbuno::fuzz
