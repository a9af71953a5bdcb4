/*
 * Converts the plug-in's settings record to and from text lines of the form NAME=VALUE. A single
 * table gives each field its name, its kind and its byte offset in SettingsRecord, and both
 * directions work through that table. FormatSettings reads every field at its offset. SetSetting
 * finds a field by name and Assign writes the value there; ParseSettings clears a block and
 * applies each line in turn, adding the line number to any error. The file functions wrap these
 * with a read and with a write made aside.
 */
#include "settings_file.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/ole.h"
#include "platform/text.h"

namespace orbuno::host {

namespace {

// Flags are one byte holding 0 or 1, integers are 32-bit signed decimal, colours are 32-bit
// hexadecimal, and texts are pointers to OLE strings owned by the block.
enum class Kind { kFlag, kInteger, kColor, kText };

struct Field {
  const char* name;
  Kind kind;
  std::size_t offset;
};

#define ORBUNO_FIELD(name, kind, member) {name, kind, offsetof(SettingsRecord, member)}
// FormatSettings writes the lines in this order, and SetSetting matches these names exactly, case
// included.
const Field kFields[] = {
    ORBUNO_FIELD("initialised", Kind::kFlag, Initialised),
    ORBUNO_FIELD("ask_in_window", Kind::kFlag, AskInWindow),
    ORBUNO_FIELD("write_log", Kind::kFlag, WriteLog),
    ORBUNO_FIELD("add_buttons", Kind::kFlag, AddButtons),
    ORBUNO_FIELD("hide_contact", Kind::kFlag, HideContact),
    ORBUNO_FIELD("animated", Kind::kFlag, Animated),
    ORBUNO_FIELD("pause", Kind::kInteger, Pause),
    ORBUNO_FIELD("font_size", Kind::kInteger, FontSize),
    ORBUNO_FIELD("font_color", Kind::kColor, FontColor),
    ORBUNO_FIELD("font_style", Kind::kInteger, FontStyle),
    ORBUNO_FIELD("left_click", Kind::kInteger, LeftClick),
    ORBUNO_FIELD("log_file", Kind::kText, LogFile),
    ORBUNO_FIELD("image_size", Kind::kText, ImageSize),
    ORBUNO_FIELD("font_name", Kind::kText, FontName),
    ORBUNO_FIELD("contact_text", Kind::kText, ContactText),
    ORBUNO_FIELD("dictionaries", Kind::kText, Dictionaries),
};
#undef ORBUNO_FIELD

unsigned char* At(SettingsRecord& record, const Field& field) {
  return reinterpret_cast<unsigned char*>(&record) + field.offset;
}
const unsigned char* At(const SettingsRecord& record, const Field& field) {
  return reinterpret_cast<const unsigned char*>(&record) + field.offset;
}

// Keeps each value on one line: a value holding a line break is written as a backslash followed by
// n.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end is kept as it is, so "C:\" reads back as "C:\".
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == '\\') out += '\\';
    else throw SettingsFileError(std::string("unknown escape \\") + next);
  }
  return out;
}

std::int64_t ParseNumber(std::string_view text, const Field& field) {
  int base = 10;
  // Only a leading 0x or 0X switches to base 16; "-0x5" stays in base 10, stops parsing at the x,
  // and is rejected.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Empty text, trailing characters such as in "12abc", and values that overflow 64 bits all fail
  // here.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw SettingsFileError(std::string("not a number for ") + field.name + ": \"" + std::string(text) + "\"");
  const bool fits = field.kind == Kind::kFlag ? value == 0 || value == 1
                    : field.kind == Kind::kColor ? value >= 0 && value <= 0xFFFFFFFFLL
                                                 : value >= INT32_MIN && value <= UINT32_MAX;
  if (!fits) throw SettingsFileError(std::string("value out of range for ") + field.name);
  return value;
}

void Assign(SettingsRecord& record, const Field& field, std::string_view value) {
  unsigned char* at = At(record, field);
  if (field.kind == Kind::kText) {
    // The new string is built before the old one is freed, so if Unescape throws, the field keeps
    // its previous value.
    char16_t*& slot = *reinterpret_cast<char16_t**>(at);
    char16_t* fresh = platform::OleAllocString(platform::FromUtf8(Unescape(value)));
    platform::OleFreeString(slot);
    slot = fresh;
  } else if (field.kind == Kind::kFlag) {
    *at = std::uint8_t(ParseNumber(value, field));
  } else {
    // Truncated to 32 bits, so -1 is stored as 0xFFFFFFFF. The memcpy writes at a byte offset with
    // no assumption about alignment.
    const std::uint32_t number = std::uint32_t(ParseNumber(value, field));
    std::memcpy(at, &number, sizeof number);
  }
}

}  // namespace

std::string FormatSettings(const SettingsRecord& record) {
  std::string out;
  for (const Field& field : kFields) {
    const unsigned char* at = At(record, field);
    std::string value;
    if (field.kind == Kind::kText) {
      value = Escape(platform::ToUtf8(platform::OleToString(*reinterpret_cast<char16_t* const*>(at))));
    } else if (field.kind == Kind::kFlag) {
      // The byte is printed as a number, so a stored 1 is written as "1".
      value = std::to_string(*at);
    } else {
      std::uint32_t number;
      std::memcpy(&number, at, sizeof number);
      if (field.kind == Kind::kColor) {
        char hex[16];
        // Always eight hex digits, so 255 is written as "0x000000FF".
        std::snprintf(hex, sizeof hex, "0x%08X", number);
        value = hex;
      } else {
        // Read back as signed, so a stored 4294967295 is written as "-1".
        value = std::to_string(std::int32_t(number));
      }
    }
    out += std::string(field.name) + "=" + value + "\n";
  }
  return out;
}

void SetSetting(SettingsBlock& block, const std::string& assignment) {
  // Splits at the first '=' only, so "contact_text=a=b" stores "a=b".
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos) throw SettingsFileError("expected NAME=VALUE, got \"" + assignment + "\"");
  const std::string name = assignment.substr(0, equals);
  for (const Field& field : kFields) {
    if (name == field.name) {
      Assign(block.Record(), field, std::string_view(assignment).substr(equals + 1));
      return;
    }
  }
  throw SettingsFileError("unknown setting \"" + name + "\"");
}

std::size_t ParseSettings(const std::string& text, SettingsBlock& block) {
  // Clearing first means fields missing from the text end up zero or null instead of keeping
  // earlier values.
  block.Clear();
  std::size_t settings = 0;
  // A UTF-8 byte-order mark, which editors may put first, is no part of the text.
  size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Blank lines and comment lines are counted too, so the numbers in error messages match the
  // lines an editor shows.
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string content = text.substr(start, end - start);
    // Accepts CRLF line endings as well as LF.
    if (!content.empty() && content.back() == '\r') content.pop_back();
    start = end + 1;
    if (content.empty() || content[0] == ';') continue;
    try {
      SetSetting(block, content);
      ++settings;
    } catch (const SettingsFileError& error) {
      throw SettingsFileError("line " + std::to_string(line) + ": " + error.what());
    }
  }
  // Counts only the assignments applied; a file holding nothing but comments gives 0.
  return settings;
}

// A missing file leaves a cleared block and returns false. A bad line throws with the path added,
// and the block keeps whatever the lines before it set.
bool LoadSettingsFile(const std::string& path, SettingsBlock& block) {
  const std::u16string widePath = platform::FromUtf8(path);
  if (!platform::FileExists(widePath)) {
    block.Clear();
    return false;
  }
  try {
    return ParseSettings(platform::ReadFileBytes(widePath), block) > 0;
  } catch (const SettingsFileError& error) {
    throw SettingsFileError("corrupt settings file " + path + ": " + error.what());
  }
}

void SaveSettingsFile(const std::string& path, const SettingsBlock& block) {
  // Written aside and renamed, so that a failure never leaves half a file.
  platform::WriteFileAside(platform::FromUtf8(path),
                           "; orbuno-host settings block\n" + FormatSettings(block.Record()));
}

}  // namespace orbuno::host
