#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orbuno {

// Fills "%s" placeholders in order; nothing else in the format is special, so a
// text read from a file can never act as a format of its own.
inline std::u16string Format(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace orbuno
