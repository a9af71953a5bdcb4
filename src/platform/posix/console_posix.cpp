// On POSIX arguments and the terminal are UTF-8 already.
#include "platform/console.h"

namespace orbuno::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrintText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace orbuno::platform
