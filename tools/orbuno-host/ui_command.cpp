/*
 * Turns each text step of `orbuno-host ui` into one call on the ui driver or the host. RunUiSteps
 * walks the list. It expands each "repeat N K" by running the K steps that follow N times through
 * itself, and hands every other step to RunStep. RunStep splits off the verb, checks the argument
 * count, parses numbers and FORM.CONTROL targets, acts, and then calls Pump. Any exception from
 * parsing or acting ends the run at that step, with a message on stderr.
 */
#include "ui_command.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "driver.h"
#include "platform/console.h"
#include "platform/text.h"
#include "ui_driver.h"

namespace orbuno::host {

namespace {

using ui::UiError;

// "FORM.CONTROL" split at its first dot.
std::pair<std::string, std::string> Target(const std::string& text) {
  // Only the first dot splits, so "TForm1.a.b" gives form "TForm1" and control "a.b"; a missing
  // dot, or an empty side, is refused.
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    throw UiError("expected FORM.CONTROL, got \"" + text + "\"");
  return {text.substr(0, dot), text.substr(dot + 1)};
}

// Base 0 lets strtoll read "0x00FF00" as hex and a leading 0 as octal ("010" is 8); the whole text
// must be consumed, and an empty text is refused.
std::int64_t Number(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0') throw UiError("\"" + text + "\" is not a number");
  return value;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// "cancel", "font:NAME,SIZE,STYLE,0xBBGGRR" or a path.
ui::DialogAnswer ParseDialogAnswer(const std::string& text) {
  ui::DialogAnswer answer;
  if (text == "cancel") return answer;
  if (text.rfind("font:", 0) == 0) {
    std::vector<std::string> parts;
    std::string rest = text.substr(5);
    // Up to three fields are cut from the right, so the font name keeps commas of its own:
    // "font:A, B,12,1,0xFF" gives name "A, B", size 12, style 1 and colour 0xFF.
    for (size_t comma; (comma = rest.rfind(',')) != std::string::npos && parts.size() < 3;) {
      parts.insert(parts.begin(), rest.substr(comma + 1));
      rest.resize(comma);
    }
    if (parts.size() != 3 || rest.empty()) throw UiError("expected font:NAME,SIZE,STYLE,0xBBGGRR");
    answer.kind = ui::DialogAnswer::Kind::kFont;
    answer.fontName = platform::FromUtf8(rest);
    answer.fontSize = int(Number(parts[0]));
    answer.fontStyle = std::uint8_t(Number(parts[1]));
    answer.fontColor = std::uint32_t(Number(parts[2]));
    return answer;
  }
  answer.kind = ui::DialogAnswer::Kind::kFile;
  answer.path = platform::FromUtf8(text);
  return answer;
}

// Runs Wait with a condition that already holds and no time allowed; RunStep calls it after every
// step that succeeded.
void Pump() { Wait([] { return true; }, 0); }

void RunStep(Host& host, const std::string& step) {
  // The verb ends at the first space. rest keeps everything after it verbatim for the steps whose
  // argument may hold spaces (set values, dialog paths, shot files), while words is rest split on
  // whitespace.
  const size_t space = step.find(' ');
  const std::string verb = step.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
  const std::vector<std::string> words = Words(rest);
  // "message ID [W [L]]": a missing parameter is sent as 0.
  if (verb == "message" && !words.empty() && words.size() <= 3) {
    host.Send(std::int32_t(Number(words[0])), words.size() > 1 ? HostWord(Number(words[1])) : 0,
              words.size() > 2 ? HostWord(Number(words[2])) : 0);
  } else if (verb == "menu" && words.size() == 1) {
    // The choice is armed before the contact-menu message is sent and chosen after it returns, the
    // order the ui driver's menu calls require.
    ui::ArmMenuChoice(int(Number(words[0])));
    const std::int32_t point[2] = {100, 100};  // the screen point the menu pops up at
    host.Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
    ui::ChooseMenuItem(int(Number(words[0])));
  } else if (verb == "set" && rest.find('=') != std::string::npos) {
    const size_t equals = rest.find('=');
    const auto [form, control] = Target(rest.substr(0, equals));
    ui::Set(form, control, rest.substr(equals + 1));
  } else if (verb == "click" && words.size() == 1) {
    const auto [form, control] = Target(words[0]);
    ui::Click(form, control);
  } else if (verb == "key" && words.size() == 2) {
    const auto [form, control] = Target(words[0]);
    ui::Key(form, control, words[1]);
  } else if (verb == "row" && words.size() == 3) {
    const auto [form, control] = Target(words[0]);
    ui::Row(form, control, int(Number(words[1])), words[2]);
  } else if (verb == "dialog" && !rest.empty()) {
    ui::AnswerNextDialog(ParseDialogAnswer(rest));
  } else if (verb == "dump" && words.size() == 1) {
    for (const std::string& line : ui::Dump(words[0])) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  } else if (verb == "shot" && words.size() >= 2) {
    // words has at least two entries, so rest holds a space; the file name is everything after it,
    // spaces included.
    ui::Shot(words[0], rest.substr(rest.find(' ') + 1));
  } else if (verb == "hotkey" && words.empty()) {
    if (!PressPluginHotKey()) throw UiError("nobody holds the hot key");
  } else if (verb == "ball" && words.size() == 1) {
    // The pass over and the answer written, then closed with a right click.
    const std::int64_t milliseconds = Number(words[0]);
    if (milliseconds < 0) throw UiError("a wait is not negative");
    // Waits at most the given milliseconds for BallAnswer to turn non-empty, then prints it and
    // right-clicks the aviBall control.
    if (!Wait([] { return !BallAnswer().empty(); }, unsigned(milliseconds)))
      throw UiError("the ball wrote no answer");
    platform::Print(stdout, "The Orbuno: %s\n", platform::ToUtf8(BallAnswer()).c_str());
    std::fflush(stdout);
    ui::RightClick("TAnimForm", "aviBall");
  } else if (verb == "counts" && words.empty()) {
    std::printf("counts %s\n", ui::Counts().c_str());
    std::fflush(stdout);
  } else if (verb == "wait" && words.size() == 1) {
    const std::int64_t milliseconds = Number(words[0]);
    if (milliseconds < 0) throw UiError("a wait is not negative");
    // The condition never holds, so this waits the full time.
    Wait([] { return false; }, unsigned(milliseconds));
  } else {
    throw UiError("unknown step");
  }
  Pump();
}

}  // namespace

bool RunUiSteps(Host& host, const std::vector<std::string>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    try {
      const std::vector<std::string> words = Words(step);
      if (!words.empty() && words[0] == "repeat") {
        // "repeat N K": the next K steps, N times over.
        const std::int64_t times = words.size() == 3 ? Number(words[1]) : -1;
        const std::int64_t count = words.size() == 3 ? Number(words[2]) : -1;
        // i is below steps.size(), so the subtraction cannot wrap; K may be 0, and N may be 0,
        // which skips the body.
        if (times < 0 || count < 0 || std::uint64_t(count) > steps.size() - i - 1)
          throw UiError("expected repeat N K, with K steps after it");
        // Example: at i = 2 in a list of 6, "repeat 3 2" copies steps 3 and 4 and runs them three
        // times; i then becomes 4, and the loop goes on at step 5.
        const std::vector<std::string> body(steps.begin() + std::ptrdiff_t(i) + 1,
                                            steps.begin() + std::ptrdiff_t(i + 1 + size_t(count)));
        for (std::int64_t n = 0; n < times; ++n)
          if (!RunUiSteps(host, body)) return false;
        i += size_t(count);
        continue;
      }
      RunStep(host, step);
    } catch (const std::exception& error) {
      // The step's own text is named, so a failing step inside a repeated body can be found too.
      platform::Print(stderr, "orbuno-host: ui: %s: %s\n", step.c_str(), platform::ErrorText(error).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace orbuno::host
