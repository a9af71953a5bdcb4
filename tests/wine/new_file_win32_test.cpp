// What stands at a target, and whether two names are one file, as Windows
// tells them: the checks a file written aside makes before it replaces
// anything.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/files/new_file.h"
#include "platform/files/new_file_system.h"
#include "platform/text.h"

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
  // The temporary folder's name is ASCII here.
  static std::string Ansi(const std::wstring& path) { return std::string(path.begin(), path.end()); }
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

// Standard input is the file only where it reads a file on a disk: the same
// volume and index, never a pipe or a console.
TEST_F(Win32Targets, StandardInputIsTheFileItReads) {
  const HANDLE original = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE input = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
  link_ = folder_ + L"\\link.html";
  ASSERT_TRUE(CreateHardLinkW(link_.c_str(), file_.c_str(), nullptr));

  SetStdHandle(STD_INPUT_HANDLE, input);
  EXPECT_TRUE(IsStandardInput(file_.c_str()));
  EXPECT_TRUE(IsStandardInput(link_.c_str())) << "a hard link";
  EXPECT_TRUE(IsStandardInput(Ansi(file_))) << "the ANSI name";
  EXPECT_FALSE(IsStandardInput(other_.c_str()));
  EXPECT_FALSE(IsStandardInput(Ansi(other_)));
  SetStdHandle(STD_INPUT_HANDLE, pipeRead);
  EXPECT_FALSE(IsStandardInput(file_.c_str())) << "a pipe is no file";
  SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsStandardInput(file_.c_str())) << "no standard input";
  SetStdHandle(STD_INPUT_HANDLE, original);
  CloseHandle(input);
  CloseHandle(pipeRead);
  CloseHandle(pipeWrite);
}

// The steps that undo files written aside: a file put back under its old
// name (also where both names were one file's), a folder removed, a file
// removed.
TEST_F(Win32Targets, StepsPutBackAndRemove) {
  const auto read = [&](const std::wstring& path) {
    std::string bytes(16, '\0');
    DWORD got = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string("(none)");
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    return bytes.substr(0, got);
  };
  const auto put = [&](const std::wstring& path, const char* bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
    CloseHandle(file);
  };
  put(file_, "new");
  put(other_, "kept");
  files::RunStep(Ansi(other_).c_str(), Ansi(file_).c_str(), false);
  EXPECT_EQ(read(file_), "kept");
  EXPECT_EQ(read(other_), "(none)");

  link_ = folder_ + L"\\link.html";
  ASSERT_TRUE(CreateHardLinkW(link_.c_str(), file_.c_str(), nullptr));
  files::RunStep(Ansi(link_).c_str(), Ansi(file_).c_str(), false);
  EXPECT_EQ(read(file_), "kept");
  EXPECT_EQ(GetFileAttributesW(link_.c_str()), INVALID_FILE_ATTRIBUTES) << "the second name goes";

  const std::wstring sub = folder_ + L"\\sub";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  files::RunStep(Ansi(sub).c_str(), nullptr, true);
  EXPECT_EQ(GetFileAttributesW(sub.c_str()), INVALID_FILE_ATTRIBUTES);
  files::RunStep(Ansi(file_).c_str(), nullptr, false);
  EXPECT_EQ(GetFileAttributesW(file_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A second name for a file, and the reasons there is none.
TEST_F(Win32Targets, ASecondNameOrWhyThereIsNone) {
  link_ = folder_ + L"\\link.html";
  ASSERT_TRUE(files::LinkFile(Ansi(file_), Ansi(link_)));
  EXPECT_TRUE(SameFile(file_.c_str(), link_.c_str()));
  errno = 0;
  EXPECT_FALSE(files::LinkFile(Ansi(folder_ + L"\\missing.html"), Ansi(folder_ + L"\\new.html")));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(files::LinkFile(Ansi(file_), Ansi(other_)));
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_FALSE(files::RenameOver(Ansi(folder_ + L"\\missing.html"), Ansi(other_)));
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(files::RenameOver(Ansi(link_), Ansi(other_)));
  EXPECT_TRUE(SameFile(file_.c_str(), other_.c_str()));
}

std::string Utf8(const std::wstring& text) {
  return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Names are UTF-8 and reach the system whole, at any length it takes: files
// go into place in folders made for them past 260 characters and named
// outside the ANSI code page, and a run that does not commit leaves nothing.
TEST_F(Win32Targets, Utf8NamesOfAnyLength) {
  std::wstring deep = folder_ + L"\\Папка";
  for (int i = 0; i < 10; ++i) deep += L"\\a-folder-on-a-long-path-" + std::to_wstring(i);
  ASSERT_GT(deep.size(), 300u);
  const std::wstring pictures = deep + L"\\Картинки", picture = pictures + L"\\Рисунок.png",
                     page = deep + L"\\Страница.html";
  const auto write = [&](NewFiles& files) {
    files.MakeFolder(Utf8(pictures));
    for (const std::wstring& path : {picture, page}) {
      NewFile& file = files.Add(Utf8(path));
      file.Write("bytes");
      file.Close();
    }
  };
  {
    NewFiles files;
    write(files);
    ASSERT_TRUE(Exists(pictures));
  }
  EXPECT_FALSE(Exists(folder_ + L"\\Папка")) << "the folders made are gone";
  {
    NewFiles files;
    write(files);
    files.Commit();
  }
  EXPECT_TRUE(Exists(picture));
  EXPECT_TRUE(Exists(page));
  std::wstring leftover;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((deep + L"\\*.tmp").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    leftover = found.cFileName;
    FindClose(search);
  }
  EXPECT_EQ(Utf8(leftover), "") << "nothing written aside is left";
  for (std::wstring path : {picture, page}) DeleteFileW(path.c_str());
  for (std::wstring path = pictures; path.size() > folder_.size(); path.resize(path.rfind(L'\\')))
    RemoveDirectoryW(path.c_str());
}

// A file error keeps the name whole, in wide text and so in UTF-8, though
// the ANSI code page (1252 under the English locale) has no such letters.
TEST_F(Win32Targets, AFileErrorNamesTheFileWhole) {
  const std::wstring missing = folder_ + L"\\Нет такого.txt";
  const std::u16string path(reinterpret_cast<const char16_t*>(missing.c_str()), missing.size());
  try {
    ReadFileBytes(path);
    FAIL() << "a missing file was read";
  } catch (const IoError& error) {
    EXPECT_NE(error.Text().find(u"\\Нет такого.txt\": "), std::u16string::npos) << ErrorText(error);
    EXPECT_NE(ErrorText(error).find("\\Нет такого.txt\": "), std::string::npos) << ErrorText(error);
  }
}

}  // namespace
}  // namespace orbuno::platform
