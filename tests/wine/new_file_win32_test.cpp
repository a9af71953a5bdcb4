// What stands at a target, and whether two names are one file, as Windows
// tells them: the checks a file written aside makes before it replaces
// anything.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/new_file.h"

namespace orbuno::platform {
namespace {

class Win32Targets : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::wstring(temp) + L"orbuno-targets-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    file_ = Make(L"file.html");
    other_ = Make(L"other.html");
  }
  void TearDown() override {
    DeleteFileW(link_.c_str());
    DeleteFileW(file_.c_str());
    DeleteFileW(other_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring Make(const wchar_t* name) {
    const std::wstring path = folder_ + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    return path;
  }

  std::wstring folder_, file_, other_, link_;
};

TEST_F(Win32Targets, OnlyARegularFileOrNothingIsATarget) {
  HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\orbuno-target-test", PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                                 nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::wstring missing = folder_ + L"\\missing.html";
  const struct {
    const wchar_t* path;
    std::optional<std::string> refusal;
  } cases[] = {
      {file_.c_str(), std::nullopt},
      {missing.c_str(), std::nullopt},
      {folder_.c_str(), "it is a folder"},
      {L"NUL", "it is a device"},
      {L"\\\\.\\pipe\\orbuno-target-test", "it is a pipe"},
  };
  for (const auto& c : cases) EXPECT_EQ(NotAFileTarget(c.path), c.refusal) << std::string(c.path, c.path + wcslen(c.path));
  CloseHandle(pipe);
}

TEST_F(Win32Targets, TwoNamesAreOneFileByVolumeAndIndex) {
  link_ = folder_ + L"\\link.html";
  ASSERT_TRUE(CreateHardLinkW(link_.c_str(), file_.c_str(), nullptr));
  const std::wstring missing = folder_ + L"\\missing.html";
  EXPECT_TRUE(SameFile(file_.c_str(), file_.c_str()));
  EXPECT_TRUE(SameFile(file_.c_str(), link_.c_str())) << "a hard link";
  EXPECT_FALSE(SameFile(file_.c_str(), other_.c_str()));
  EXPECT_FALSE(SameFile(missing.c_str(), missing.c_str())) << "nothing is no file";
  EXPECT_FALSE(SameFile(file_.c_str(), missing.c_str()));
}

}  // namespace
}  // namespace orbuno::platform
