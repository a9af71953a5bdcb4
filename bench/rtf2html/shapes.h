// Inputs whose conversion once took time growing with the square of their
// size: many fonts, a long run of tables merging into one, and tables
// merging deep inside nested tables.
#pragma once

#include <string>

namespace orbuno::bench {

// `fonts` fonts in the font table, each used once.
inline std::string ManyFonts(int fonts) {
  std::string rtf = "{\\rtf1{\\fonttbl";
  for (int i = 0; i < fonts; ++i) rtf += "{\\f" + std::to_string(i) + "\\fnil Font " + std::to_string(i) + ";}";
  rtf += "}";
  for (int i = 0; i < fonts; ++i) rtf += "\\f" + std::to_string(i) + " x";
  return rtf + "}";
}

// One row of `cells` cells, then `cells` one-row tables of the same width,
// which all merge into the first table.
inline std::string MergingTables(int cells) {
  std::string rtf = "{\\rtf1\\trowd";
  for (int i = 1; i <= cells; ++i) rtf += "\\cellx" + std::to_string(18 * i);
  for (int i = 0; i < cells; ++i) rtf += " a\\cell";
  rtf += "\\row";
  const std::string row = "\\trowd\\cellx" + std::to_string(18 * cells) + " b\\cell\\row";
  for (int i = 0; i < cells; ++i) rtf += row;
  return rtf + "}";
}

// `depth` nested tables, and `depth` one-row tables in the innermost cell,
// which merge there.
inline std::string DeepMergingTables(int depth) {
  std::string rtf;
  for (int i = 0; i < depth; ++i) rtf += "{\\trowd\\cellx180 a";
  for (int i = 0; i < depth; ++i) rtf += "\\trowd\\cellx180 b\\cell\\row";
  return rtf + std::string(static_cast<std::size_t>(depth), '}');
}

}  // namespace orbuno::bench
