// A plug-in installed in a temporary folder, served by the test host on the
// headless window system with a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host.h"
#include "platform/headless.h"
#include "plugin/u_qip_plugin.h"

namespace orbuno::testing {

namespace fs = std::filesystem;

// A copy of the built library and its data files.
class PluginFolder {
 public:
  PluginFolder();
  ~PluginFolder();
  const fs::path& Dir() const { return dir_; }
  fs::path Library() const;
  // Copies a file or folder of the built installation (Orbuno.avi, ...).
  void Install(const std::string& name) const;
  void Remove(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  std::u16string Path(const std::string& name) const;  // as the plug-in spells it

 private:
  fs::path dir_;
};

class PluginTest : public ::testing::Test {
 protected:
  PluginTest();
  ~PluginTest() override;

  // Loads the plug-in object (linked into the test) as if it lived in the
  // folder, and describes it.
  void Load(host::HostOptions options = {});
  // Describe, then start.
  void Start(host::HostOptions options = {});
  TQipPlugin& Plugin() const;
  host::Host& Host() const { return *host_; }
  SettingsRecord& Block() const { return host_->Settings().Record(); }

  // The message boxes shown so far.
  const std::vector<platform::headless::MessageBoxRecord>& Boxes() const;
  std::vector<host::SentMessage> Fades() const { return host_->SentWith(MsgShowFadeWindow); }

  PluginFolder folder_;
  std::unique_ptr<host::Host> host_;

 private:
  void* module_ = nullptr;
};

// Replaces a string of the settings block, as the host's owner of it would.
void StoreText(char16_t*& slot, std::u16string_view text);

// The installed translation of `key` in the section `language`, its "%s"
// filled with `argument`, read straight from the folder's Translations.ini.
std::u16string Translation(const PluginFolder& folder, std::string_view language, std::string_view key,
                           std::u16string_view argument = {});

// A seed with which the plug-in's first draw below `of` gives `index`.
std::uint32_t SeedDrawingFirst(std::uint32_t index, std::uint32_t of);

std::u16string U(const std::string& utf8);
std::string Utf8(const std::u16string& text);

}  // namespace orbuno::testing
