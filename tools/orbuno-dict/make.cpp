/*
 * Builds a dictionary INI from per-language answer lists given as LANGUAGE=PATH arguments.
 * MakeCommand upper-cases each language, moves ENGLISH to the front and checks the target before
 * any list is read. ReadAnswers then screens every answer through AnswerProblem, which parses it
 * back with the same IniFile parser the plug-in uses. Faults from all lists are gathered and
 * printed together. Only when there are none does DictionaryText join the lists into CRLF text,
 * which must pass CheckDictionary before WriteFileAside is called.
 */
#include "make.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/IniFile.h"
#include "engine/Utf8.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"

namespace orbuno::dicttool {
namespace {

constexpr int kWritten = 0, kFailed = 1, kUsageError = 2;
constexpr std::string_view kUsage =
    "usage: orbuno-dict make OUT.ini LANGUAGE=ANSWERS.txt [LANGUAGE=ANSWERS.txt ...]\n"
    "  Each ANSWERS.txt is UTF-8 text, one answer a line; blank lines and lines\n"
    "  starting with # are skipped. ENGLISH answers are required.";
constexpr std::string_view kFirstLine = "; The Orbuno's answers, made by orbuno-dict make";
// Every line of the made file ends in CR LF, the last one too.
constexpr std::string_view kLineEnd = "\r\n";

// The answers are filled only by ReadAnswers, in file order; an answer's index plus one becomes
// its key number.
struct AnswerList {
  std::string language;  // upper case, as the host names languages
  std::string path;
  std::vector<std::string> answers;
};

int UsageError(const std::string& why) {
  platform::Print(stderr, "orbuno-dict: %s\n%s\n", why.c_str(), std::string(kUsage).c_str());
  return kUsageError;
}

// A target that cannot be written, named whole.
int CannotWrite(const platform::IoError& error) {
  platform::Print(stderr, "orbuno-dict: %s\n", platform::ErrorText(error).c_str());
  return kFailed;
}

// A language name as a section name: letters, digits, "_" and "-".
std::optional<std::string> LanguageName(std::string_view name) {
  // An empty name is refused, which also refuses an argument that starts with "=". Example:
  // "english-2" gives "ENGLISH-2", and "fr.ca" gives nothing because of the dot.
  if (name.empty()) return std::nullopt;
  std::string upper;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-') return std::nullopt;
    // Only ASCII lower-case letters are shifted; digits, "_" and "-" are kept as they are.
    upper += letter && c >= 'a' ? char(c - 'a' + 'A') : c;
  }
  return upper;
}

// What keeps an answer from coming back out of the dictionary as it is
// written, or nothing when it comes back whole.
std::optional<std::string> AnswerProblem(std::string_view answer) {
  const std::u16string text = engine::DecodeUtf8Strict(answer);
  // An empty decode is taken as invalid UTF-8. ReadAnswers never passes an empty line, because it
  // skips those as blank.
  if (text.empty()) return "is not UTF-8 text (save the file as UTF-8)";
  if (answer.find('\0') != std::string_view::npos) return "holds a NUL character";
  if (answer.find('\r') != std::string_view::npos) return "holds a carriage return, which would end the line";
  // The answer read back as the plug-in reads it.
  const engine::IniFile ini = engine::IniFile::Parse("[A]\r\nStr1=" + std::string(answer) + "\r\n");
  if (engine::ReadAnswer(ini, "A", 1) == text) return std::nullopt;
  if (answer.size() > engine::IniFile::kMaxValueLength)
    return "is " + std::to_string(answer.size()) + " bytes long in UTF-8; the plug-in reads only the first " +
           std::to_string(engine::IniFile::kMaxValueLength);
  constexpr std::string_view kBlanks = " \t\v\f";
  // The answer is not empty here (its decode was not empty), so front() and back() are defined.
  // Example: "  hi" is reported here.
  if (kBlanks.find(answer.front()) != std::string_view::npos || kBlanks.find(answer.back()) != std::string_view::npos)
    return "starts or ends with a blank, which the dictionary drops";
  // A size of at least two keeps a lone quote from counting as both ends; "'yes'" is reported, but
  // "'yes" is not.
  if (answer.size() >= 2 && (answer.front() == '"' || answer.front() == '\'') && answer.back() == answer.front())
    return "is enclosed in quotes, which the dictionary drops";
  return "would not read back as written";
}

// Reads one list; its faults go to `problems`, each with file and line.
void ReadAnswers(AnswerList& list, std::vector<std::string>& problems) {
  std::string bytes;
  try {
    bytes = platform::ReadFileBytes(platform::FromUtf8(list.path));
  } catch (const platform::IoError& error) {
    // An unreadable list adds one problem and contributes no answers.
    problems.push_back(platform::ErrorText(error));
    return;
  }
  // Either UTF-16 byte order mark refuses the whole file rather than every line in it.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    problems.push_back(list.path + ": is UTF-16 text; save it as UTF-8");
    return;
  }
  std::string_view rest = bytes;
  // A UTF-8 byte order mark is dropped so that the first answer does not start with it.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  // This lets the code below tell whether this list added any problem of its own.
  const std::size_t before = problems.size();
  for (int number = 1; !rest.empty(); ++number) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // Blank means spaces and tabs only; a '#' after leading blanks still marks a comment.
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (const auto problem = AnswerProblem(line))
      problems.push_back(list.path + ":" + std::to_string(number) + ": the answer " + *problem);
    else
      list.answers.emplace_back(line);
  }
  // This check runs only when the list had no other problem, so a file whose every line failed is
  // not reported a second time as empty.
  if (list.answers.empty() && problems.size() == before)
    problems.push_back(list.path + ": has no answers (blank lines and lines starting with # are skipped)");
}

// The text is the fixed first line, then for each list a blank line, "[LANGUAGE]", the count key,
// and one numbered key per answer starting at 1, in list order.
std::string DictionaryText(const std::vector<AnswerList>& lists) {
  std::string text(kFirstLine);
  text += kLineEnd;
  for (const AnswerList& list : lists) {
    text += kLineEnd;
    text += "[" + list.language + "]";
    text += kLineEnd;
    text += std::string(engine::kCountKey) + "=" + std::to_string(list.answers.size());
    text += kLineEnd;
    for (std::size_t i = 0; i < list.answers.size(); ++i) {
      text += std::string(engine::kAnswerKeyPrefix) + std::to_string(i + 1) + "=" + list.answers[i];
      text += kLineEnd;
    }
  }
  return text;
}

}  // namespace

int MakeCommand(std::span<char* const> args) {
  if (args.size() < 2) return UsageError("give OUT.ini and at least one LANGUAGE=ANSWERS.txt");
  // A language with no '=' gets the whole argument from substr, so it is the npos test that
  // refuses it; "ENGLISH=" is refused because nothing follows the '='.
  const std::string out = args[0];
  if (out == "-") return UsageError("the dictionary is not written to standard output: name a file for OUT.ini");
  std::vector<AnswerList> lists;
  for (const char* arg : args.subspan(1)) {
    const std::string_view text = arg;
    const std::size_t equals = text.find('=');
    const auto language = LanguageName(text.substr(0, equals));
    if (equals == std::string_view::npos || equals + 1 == text.size() || !language)
      return UsageError("not LANGUAGE=ANSWERS.txt (a language of letters, digits, _ and -): " + std::string(text));
    // Names are compared after upper-casing, so "english" and "ENGLISH" clash.
    if (std::ranges::any_of(lists, [&](const AnswerList& list) { return list.language == *language; }))
      return UsageError("two lists of " + *language + " answers");
    lists.push_back({*language, std::string(text.substr(equals + 1)), {}});
  }
  // English first: the plug-in falls back to it.
  const auto english = std::ranges::find(lists, engine::kEnglishSection, &AnswerList::language);
  if (english == lists.end()) return UsageError("ENGLISH=ANSWERS.txt is required: every dictionary has English answers");
  // This moves English to the front and keeps the others in order: [FR, ENGLISH, DE] becomes
  // [ENGLISH, FR, DE].
  std::rotate(lists.begin(), english, english + 1);
  // A target that could never be written is told before the lists are read.
  try {
    const std::u16string target = platform::FromUtf8(out);
    // The target is checked together with each list's path; the first IoError ends the run.
    for (const AnswerList& list : lists) platform::CheckTarget(target, {platform::FromUtf8(list.path)});
  } catch (const platform::IoError& error) {
    return CannotWrite(error);
  }

  std::vector<std::string> problems;
  // Every list is read even after one has failed, so one run prints all the faults.
  for (AnswerList& list : lists) ReadAnswers(list, problems);
  if (!problems.empty()) {
    for (const std::string& problem : problems) platform::Print(stderr, "orbuno-dict: %s\n", problem.c_str());
    platform::Print(stderr, "orbuno-dict: nothing was written to %s\n", out.c_str());
    return kFailed;
  }

  const std::string text = DictionaryText(lists);
  // The made text goes through the same checker that `check` uses, as a last guard before anything
  // is written.
  const engine::DictionaryCheck check = engine::CheckDictionary(text);
  if (!check.valid) {
    std::cerr << "orbuno-dict: the dictionary made would not be valid (" << check.Reason() << "); nothing was written\n";
    return kFailed;
  }
  try {
    platform::WriteFileAside(platform::FromUtf8(out), text);
  } catch (const platform::IoError& error) {
    return CannotWrite(error);
  }
  // The summary reads, for example, "out.ini: written: ENGLISH: 3 answers, FR: 1 answer".
  std::string written = out + ": written:";
  for (const AnswerList& list : lists)
    written += (&list == &lists.front() ? " " : ", ") + list.language + ": " + std::to_string(list.answers.size()) +
               (list.answers.size() == 1 ? " answer" : " answers");
  platform::PrintText(stdout, written + "\n");
  return kWritten;
}

}  // namespace orbuno::dicttool
