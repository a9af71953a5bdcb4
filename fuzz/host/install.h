// The plug-in installed in a folder of its own, as the messenger's plug-in
// folder holds it: the library, its data files and a few more dictionaries.
// A session may damage the files; Restore puts everything back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "plugin/u_plugin_host.h"

namespace orbuno::fuzz {

class PluginInstall {
 public:
  // Copies the library and data/ from the build's output folder into a
  // fresh temporary folder and loads the library once for the whole run.
  explicit PluginInstall(const std::filesystem::path& buildBin);
  ~PluginInstall();
  PluginInstall(const PluginInstall&) = delete;
  PluginInstall& operator=(const PluginInstall&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  // Where a session runs, so that relative paths stay in the install.
  std::filesystem::path WorkingDir() const { return dir_ / "cwd"; }
  std::u16string Path(const std::string& name) const;  // as the plug-in spells it
  CreatePluginFunction Export() const { return create_; }
  HostWord ModuleHandle() const { return HostWord(module_); }

  // One of the faults a folder can have (missing or broken files).
  void Damage(std::uint8_t fault);
  // Undoes every fault and removes what the plug-in wrote (logs).
  void Restore();

 private:
  void Write(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);
  void MakePipe(const std::string& name);

  std::filesystem::path dir_;
  void* module_ = nullptr;
  CreatePluginFunction create_ = nullptr;
  std::map<std::string, std::string> pristine_;  // the files a fault may touch
  bool damaged_ = false;
};

}  // namespace orbuno::fuzz
