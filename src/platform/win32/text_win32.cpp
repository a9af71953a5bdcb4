// 8-bit text is in the system's ANSI code page.
#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

std::string ToAnsi(std::u16string_view text) {
  // Empty input returns early, because a zero length would make the measuring call fail.
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = int(text.size());
  // A first call with no buffer only measures and returns the byte count, which sizes the string
  // that the second call fills. The explicit length means no terminator is counted.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::u16string FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int length = int(text.size());
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::u16string out(size_t(chars), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), chars);
  return out;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  // The text is converted in place, and the explicit length keeps embedded nulls from stopping it.
  if (!out.empty()) CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data()), DWORD(out.size()));
  return out;
}

}  // namespace orbuno::platform
