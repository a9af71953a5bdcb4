// The command line and the console of the tools. Inside, every argument and
// every printed text is UTF-8. On Windows the arguments come from the wide
// command line (so names outside the ANSI code page arrive whole), and text
// printed to a console is written as wide text, which the console shows in
// its own code page; output redirected to a file or a pipe stays UTF-8, the
// same bytes as on Linux. On POSIX both pass unchanged.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace orbuno::platform {

// The program's arguments, the program's name first.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Writes UTF-8 text to stdout or stderr as described above.
void PrintText(std::FILE* stream, std::string_view text);
[[gnu::format(printf, 2, 3)]] void Print(std::FILE* stream, const char* format, ...);

// A failure's text in UTF-8, to be printed: a WideTextError's (so an
// IoError's) whole, which names any file as it is; any other's what(),
// which the tools' own errors speak in UTF-8.
std::string ErrorText(const std::exception& error);

}  // namespace orbuno::platform
