// Text conversions at the edges of the system. Wide text is UTF-16 throughout;
// 8-bit text is in the system's ANSI code page (UTF-8 on POSIX, so nothing is
// lost there).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace orbuno::platform {

#ifdef _WIN32
constexpr char16_t kPathDelimiter = u'\\';
#else
constexpr char16_t kPathDelimiter = u'/';
#endif

std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view text);

// Lenient UTF-8 conversions for the system's own use (command lines, console
// output): bad bytes become U+FFFD. Not the strict rule applied to stored texts.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Upper-case form in the system's sense (all scripts, not only ASCII).
std::u16string ToUpper(std::u16string_view text);

// True when the path ends in a folder delimiter (either slash on Windows).
bool EndsWithDelimiter(std::u16string_view path);

// A failure whose text is wide, so that it names a file outside the ANSI
// code page whole, or speaks the user's own words (a translation): Text()
// has it as it is, what() in the ANSI code page (where Windows may lose
// letters). A message box shows Text(); a tool prints ErrorText (console.h).
class WideTextError : public std::runtime_error {
 public:
  explicit WideTextError(std::u16string text) : std::runtime_error(ToAnsi(text)), text_(std::move(text)) {}
  const std::u16string& Text() const { return text_; }

 protected:
  // Text at hand in the ANSI code page, kept as it is for what().
  WideTextError(const std::string& ansi, std::u16string text) : std::runtime_error(ansi), text_(std::move(text)) {}

 private:
  std::u16string text_;
};

}  // namespace orbuno::platform
