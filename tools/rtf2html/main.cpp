// rtf2html: converts an RTF file to HTML.
//   rtf2html [-o OUT.html] [--base-dir DIR] [--image-folder NAME] [INPUT.rtf | -]
// Exit status: 0 done, 1 conversion error, 2 usage or file error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rtf2html/RtfToHtml.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int ExitConversionError = 1;
constexpr int ExitUsageError = 2;

constexpr const char* Usage = "usage: rtf2html [-o OUT.html] [--base-dir DIR] [--image-folder NAME] [INPUT.rtf | -]";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::string baseDir;
  std::string imageFolder;
  bool help = false;
};

// Thrown for usage and file errors; the message goes to stderr.
struct UsageError {
  std::string message;
};

Options ParseArguments(const std::vector<std::string>& args) {
  Options options;
  bool inputSeen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "-o") {
      options.output = value();
    } else if (arg == "--base-dir") {
      options.baseDir = value();
    } else if (arg == "--image-folder") {
      options.imageFolder = value();
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if ((arg.size() > 1 && arg[0] == '-') || inputSeen) {
      throw UsageError{"unexpected argument " + arg};
    } else {
      options.input = arg;
      inputSeen = true;
    }
  }
  return options;
}

std::string ReadInput(const std::string& name) {
  std::ostringstream text;
  if (name == "-") {
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) throw UsageError{"cannot open " + name};
  text << file.rdbuf();
  if (file.bad()) throw UsageError{"cannot read " + name};
  return text.str();
}

// Writes through a temporary file, so that no half-written output is left.
void WriteOutput(const std::optional<std::string>& name, const std::string& html) {
  if (!name) {
    std::cout.write(html.data(), static_cast<std::streamsize>(html.size()));
    std::cout.flush();
    if (!std::cout) throw UsageError{"cannot write the output"};
    return;
  }
  const std::string temporary = *name + ".part";
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file.write(html.data(), static_cast<std::streamsize>(html.size()));
  file.close();
  if (!file || std::rename(temporary.c_str(), name->c_str()) != 0) {
    std::remove(temporary.c_str());
    throw UsageError{"cannot write " + *name};
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The HTML and the RTF are 8-bit text that must pass unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  try {
    const Options options = ParseArguments({argv + 1, argv + argc});
    if (options.help) {
      std::cout << Usage << '\n';
      return 0;
    }
    const std::string rtf = ReadInput(options.input);
    std::string html;
    try {
      html = orbuno::rtf2html::ConvertRtfToHtml(rtf, options.baseDir, options.imageFolder);
    } catch (const orbuno::rtf2html::EConvertError& error) {
      std::cerr << "rtf2html: " << error.what() << '\n';
      return ExitConversionError;
    }
    WriteOutput(options.output, html);
    return 0;
  } catch (const UsageError& error) {
    if (!error.message.empty()) std::cerr << "rtf2html: " << error.message << '\n';
    std::cerr << Usage << '\n';
    return ExitUsageError;
  } catch (const std::exception& error) {
    std::cerr << "rtf2html: " << error.what() << '\n';
    return ExitUsageError;
  }
}
