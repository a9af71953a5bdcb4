/*
 * Formats printf-style text into a UTF-8 string for PrintText, and turns an exception into
 * printable UTF-8 text.
 */
#include "platform/console.h"

#include <cstdarg>

#include "platform/text.h"

namespace orbuno::platform {

void Print(std::FILE* stream, const char* format, ...) {
  std::va_list args, again;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  // With no buffer, vsnprintf only measures the text.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // Empty output or a formatting error prints nothing.
  if (length > 0) {
    // One extra byte holds the terminator that vsnprintf writes; the resize then drops it.
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(std::size_t(length));
    PrintText(stream, text);
  }
  va_end(again);
}

std::string ErrorText(const std::exception& error) {
  if (const auto* wide = dynamic_cast<const WideTextError*>(&error)) return ToUtf8(wide->Text());
  return error.what();
}

}  // namespace orbuno::platform
