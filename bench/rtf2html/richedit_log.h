// A question log as the log viewer's rich-edit control writes it as RTF.
#pragma once

#include <cstdio>
#include <string>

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

}  // namespace orbuno::bench
