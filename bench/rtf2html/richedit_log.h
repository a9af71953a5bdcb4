// A question log as the log viewer's rich-edit control writes it as RTF.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orbuno::bench {

inline std::string RichEditLog(int lines) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green127\\blue255;}\r\n"
      "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs16 ";
  static const char* const questions[] = {"Will it rain tomorrow?", "Should I take the new job offer?",
                                          "Is today a lucky day?", "Will my team win the match on Sunday?"};
  static const char* const answers[] = {"It is certain.", "Reply hazy, try again.", "Don't count on it.",
                                        "Most likely, but watch the signs."};
  char line[256];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line,
                  "\\cf1\\b [%02d.12.2026 %02d:%02d:%02d]\\cf0\\b0  \\cf2 %s\\cf0  \\cf3 %s\\cf0\\par\r\n",
                  1 + i % 28, i / 3600 % 24, i / 60 % 60, i % 60, questions[i % 4], answers[i / 4 % 4]);
    rtf += line;
  }
  return rtf + "}\r\n";
}

// UTF-8 text as a rich-edit control writes it under a Western code page:
// ASCII as it stands, every other character as "\uN?".
inline std::string RichEditText(std::string_view utf8) {
  std::string rtf;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      rtf += utf8[i++];
      continue;
    }
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    unsigned code = byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    rtf += "\\u" + std::to_string(code) + "?";
  }
  return rtf;
}

// The same log with Russian questions and answers, one word of each answer
// in bold, as the control writes it: "\uN?" escapes, "\cf0" and "\b" /
// "\b0" in the middle of a line.
inline std::string CyrillicRichEditLog(int lines) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green127\\blue255;}\r\n"
      "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs16 ";
  static const char* const questions[] = {"Будет ли завтра дождь?", "Стоит ли принять новое предложение о работе?",
                                          "Сегодня счастливый день?", "Выиграет ли моя команда в воскресенье?"};
  // before, in bold, after
  static const char* const answers[][3] = {{"", "Бесспорно", "."},
                                           {"Ответ ", "неясен", ", попробуй ещё раз."},
                                           {"Даже ", "не думай", "."},
                                           {"Скорее всего, но ", "следи", " за знаками."}};
  std::string encoded[4][4];
  for (int i = 0; i < 4; ++i) {
    encoded[i][0] = RichEditText(questions[i]);
    for (int k = 0; k < 3; ++k) encoded[i][k + 1] = RichEditText(answers[i][k]);
  }
  char stamp[64];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(stamp, sizeof stamp, "\\cf1\\b [%02d.12.2026 %02d:%02d:%02d]\\cf0\\b0  \\cf2 ", 1 + i % 28,
                  i / 3600 % 24, i / 60 % 60, i % 60);
    const std::string* answer = encoded[i / 4 % 4];
    rtf += stamp;
    rtf += encoded[i % 4][0];
    rtf += "\\cf0  \\cf3 ";
    rtf += answer[1];
    rtf += "\\b ";
    rtf += answer[2];
    rtf += "\\b0 ";
    rtf += answer[3];
    rtf += "\\cf0\\par\r\n";
  }
  return rtf + "}\r\n";
}

}  // namespace orbuno::bench
