// The question log's lines as the log viewer last read them: the file's
// bytes, kept whole, and where each line lies in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbuno {

class TLogLines {
 public:
  // The most bytes a log may hold: lines lie at 32-bit offsets.
  static constexpr std::uint64_t kMaxBytes = 0xFFFFFFFE;

  TLogLines() = default;
  // Splits the bytes into lines at CR, LF or CR LF; a final line break adds
  // no empty line.
  explicit TLogLines(std::string bytes);

  std::size_t size() const { return FLines.size(); }
  bool empty() const { return FLines.empty(); }
  // Line i without its line break (8-bit text, as the log holds it).
  std::string_view operator[](std::size_t i) const {
    return std::string_view(FBytes).substr(FLines[i].Start, FLines[i].Length);
  }

 private:
  struct Line {
    std::uint32_t Start;
    std::uint32_t Length;
  };
  std::string FBytes;
  std::vector<Line> FLines;
};

}  // namespace orbuno
