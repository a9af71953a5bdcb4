/*
 * Parses INI text into sections of key/value pairs kept in file order, with case-insensitive
 * lookup of sections and keys. ParseIni splits on LF and drops one trailing CR, strips a leading
 * UTF-8 byte-order mark, trims blanks and tabs, and skips blank and ";" lines. It records the
 * number of each line it cannot place. Lookups return the first match, so a repeated section or
 * key hides the later ones. ReadBytes loads a whole file and throws when it cannot be opened.
 */
#include "ini_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orbuno::datatest {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds ASCII only, so any byte outside A to Z, including UTF-8 multibyte sequences, must match
// exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // A non-blank character exists here, so find_last_not_of cannot be npos; "  a b " gives "a b".
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Dropping a single CR makes CR LF and LF line ends give the same lines; a last line
        // without LF is still kept, and text that ends in LF adds no empty last line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

bool IsSectionHeader(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Texts of differing lengths never match.
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

std::optional<std::string> IniSection::Find(std::string_view key) const {
    // The first match wins, so the values of later repeats of a key are never returned.
    const auto it = std::ranges::find_if(entries, [&](const auto& entry) { return EqualsNoCase(entry.first, key); });
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

const IniSection* IniFile::Find(std::string_view section) const {
    const auto it = std::ranges::find_if(sections, [&](const IniSection& s) { return EqualsNoCase(s.name, section); });
    return it == sections.end() ? nullptr : &*it;
}

IniFile ParseIni(std::string_view text) {
    IniFile ini;
    std::vector<std::string_view> lines = SplitLines(text);
    if (!lines.empty()) ini.firstLine = lines.front();
    // The reader skips a UTF-8 byte-order mark; firstLine keeps it.
    if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) lines.front().remove_prefix(kByteOrderMark.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == ';') continue;
        // The header test comes before the "=" test, so "[a=b]" opens a section named "a=b"; the
        // name inside the brackets is trimmed.
        if (IsSectionHeader(line)) {
            ini.sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
        } else if (equals != std::string_view::npos && equals > 0 && !ini.sections.empty()) {
            ini.sections.back().entries.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        } else {
            // Counted over every split line, blank and comment lines included, so the numbers
            // match the file's own line numbers.
            ini.malformedLines.push_back(static_cast<int>(i + 1));
        }
    }
    return ini;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace orbuno::datatest
