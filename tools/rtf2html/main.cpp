// rtf2html: converts an RTF file to HTML.
//   rtf2html [-o OUT.html] [--base-dir DIR] [--image-folder NAME] [--utf8] [INPUT.rtf | -]
// "-o -" is standard output, as no -o. Exit status: 0 done, 1 conversion
// error, an output that cannot be written (or out of memory), 2 usage error
// or an input that cannot be read. A run that fails, or is interrupted,
// leaves the files as they were: the HTML file and the pictures are
// written aside and go into place together at the end. Names are UTF-8
// inside: on Windows the arguments come from the wide command line, files
// are named to the system in wide text (any name, any length it takes),
// and messages reach a console as wide text (platform/console.h).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_page.h"
#include "platform/files/interrupted.h"
#include "platform/files/new_file.h"
#include "platform/memory/large_buffers.h"
#include "rtf2html/RtfToHtml.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/console.h"
#endif

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsageError = 2;

constexpr const char* Usage =
    "usage: rtf2html [-o OUT.html] [--base-dir DIR] [--image-folder NAME] [--utf8] [INPUT.rtf | -]";

// The document's code page where it names none: Western European.
constexpr int DefaultCodePage = 1252;

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
  std::string baseDir;
  std::string imageFolder;
  bool utf8 = false;
  bool help = false;
};

// Thrown for usage and input errors; the message goes to stderr, then the usage.
struct UsageError {
  std::string message;
};

// Thrown when the output cannot be written; the message, with its reason,
// goes to stderr.
struct OutputError {
  std::string message;
};

// The arguments in UTF-8, the program's name first.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  return orbuno::platform::CommandLineArguments(argc, argv);
#else
  return {argv, argv + argc};
#endif
}

// Says a line of UTF-8 text on stderr.
void Tell(const std::string& line) {
#ifdef _WIN32
  orbuno::platform::PrintText(stderr, line + '\n');
#else
  std::cerr << line << '\n';
#endif
}

// A file's UTF-8 name as the standard library names it.
std::filesystem::path FilePath(const std::string& name) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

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
      if (*options.output == "-") options.output.reset();
    } else if (arg == "--base-dir") {
      options.baseDir = value();
    } else if (arg == "--image-folder") {
      options.imageFolder = value();
    } else if (arg == "--utf8") {
      options.utf8 = true;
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

// The input text: a large one is read into pages that the system may back
// with huge pages, which fault in at a fraction of the cost.
using InputText = std::basic_string<char, std::char_traits<char>, orbuno::platform::LargeAllocator<char>>;

// Reads the rest of a stream; `size` is room for what is expected.
InputText ReadAll(std::istream& in, std::size_t size) {
  constexpr std::size_t Chunk = 64 * 1024;
  InputText text(std::max(size, Chunk), '\0');
  std::size_t length = 0;
  while (in) {
    // one more byte than expected tells whether the stream ends there
    if (text.size() - length <= 1) text.resize(text.size() * 2);
    in.read(text.data() + length, static_cast<std::streamsize>(text.size() - length));
    length += static_cast<std::size_t>(in.gcount());
  }
  text.resize(length);
  return text;
}

InputText ReadInput(const std::string& name) {
  if (name == "-") return ReadAll(std::cin, 0);
  std::error_code ignored;
  if (std::filesystem::is_directory(FilePath(name), ignored)) throw UsageError{name + " is a directory"};
  std::ifstream file(FilePath(name), std::ios::binary | std::ios::ate);
  if (!file) throw UsageError{"cannot open " + name};
  const std::streamoff size = file.tellg();
  file.seekg(0);
  InputText text = ReadAll(file, size > 0 ? static_cast<std::size_t>(size) + 1 : 0);
  if (file.bad()) throw UsageError{"cannot read " + name};
  return text;
}

// The HTML text's way out: stdout, or a file written aside under a name of
// its own (made exclusively, so no existing file is written into) and
// renamed into place, so that no half-written output is left. The file is
// made when the first piece comes: a regular file, or the one a link leads
// to; anything else there is refused. It goes into place with the
// conversion's pictures, and they with the HTML on stdout once that is
// written.
class Output {
 public:
  Output(std::optional<std::string> name, orbuno::platform::NewFiles& files) : name_(std::move(name)), files_(files) {}

  void Write(std::string_view piece) {
    if (!name_) {
      std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return;
    }
    try {
      if (file_ == nullptr) file_ = &files_.Add(*name_, orbuno::platform::AtLink::kWriteThrough);
      file_->Write(piece);
    } catch (const std::runtime_error& error) {
      throw OutputError{error.what()};
    }
  }

  void Finish() {
    if (!name_) {
      std::cout.flush();
      if (!std::cout) throw OutputError{"cannot write the output"};
    }
    Write({});  // the file, even should no piece have come
    try {
      files_.Commit();
    } catch (const std::runtime_error& error) {
      throw OutputError{error.what()};
    }
  }

 private:
  std::optional<std::string> name_;
  orbuno::platform::NewFiles& files_;
  orbuno::platform::NewFile* file_ = nullptr;
};

// The HTML as UTF-8 with its character set declared: the document's
// 8-bit text is read in its code page; character references stay.
class Utf8Output {
 public:
  explicit Utf8Output(Output& output) : output_(output) {}

  void Write(std::string_view piece, int codePage) {
    if (!converter_) {
      converter_.emplace(codePage == 0 ? DefaultCodePage : codePage);
      if (!converter_->Valid()) {
        Tell("rtf2html: warning: code page " + std::to_string(codePage) + " is unknown here; read as " +
             std::to_string(DefaultCodePage));
        converter_.emplace(DefaultCodePage);
      }
      // the first piece starts with "<html>"
      constexpr std::string_view Start = "<html>";
      if (piece.substr(0, Start.size()) == Start) {
        output_.Write(std::string(Start) + "<head><meta charset=\"utf-8\"></head>");
        piece.remove_prefix(Start.size());
      }
    }
    output_.Write(converter_->Convert(piece));
  }

  void Finish() {
    if (converter_) output_.Write(converter_->Finish());
  }

 private:
  Output& output_;
  std::optional<CodePageToUtf8> converter_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The HTML and the RTF are 8-bit text that must pass unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  orbuno::platform::RemoveTemporariesOnInterrupt();
  // Written aside until the end; what is left of it at a failure goes.
  orbuno::platform::NewFiles files;
  orbuno::rtf2html::TConvertReport report;
  try {
    const std::vector<std::string> args = Arguments(argc, argv);
    const Options options = ParseArguments({args.begin() + 1, args.end()});
    if (options.help) {
      std::cout << Usage << '\n';
      return 0;
    }
    try {
      orbuno::rtf2html::CheckImageFolder(options.imageFolder);
    } catch (const orbuno::rtf2html::EConvertError& error) {
      throw UsageError{error.what()};
    }
    if (options.output && (options.input == "-" ? orbuno::platform::IsStandardInput(*options.output)
                                                : orbuno::platform::SameFile(options.input, *options.output)))
      throw OutputError{"Cannot write file \"" + *options.output + "\": it is the input \"" + options.input + "\""};
    const InputText rtf = ReadInput(options.input);
    Output output(options.output, files);
    Utf8Output utf8(output);
    orbuno::rtf2html::TConvertOptions convert;
    convert.PictureFiles = &files;
    try {
      orbuno::rtf2html::ConvertRtfToHtml(
          rtf, options.baseDir, options.imageFolder,
          [&](std::string_view piece) { options.utf8 ? utf8.Write(piece, report.CodePage) : output.Write(piece); },
          convert, report);
    } catch (const orbuno::rtf2html::EConvertError& error) {
      Tell(std::string("rtf2html: ") + error.what());
      return ExitFailed;
    }
    if (options.utf8) utf8.Finish();
    output.Finish();
    if (report.Truncated) Tell("rtf2html: warning: the input was truncated; its open groups were closed");
    for (const std::string& warning : report.Warnings) Tell("rtf2html: warning: " + warning);
    return 0;
  } catch (const UsageError& error) {
    if (!error.message.empty()) Tell("rtf2html: " + error.message);
    Tell(Usage);
    return ExitUsageError;
  } catch (const OutputError& error) {
    Tell("rtf2html: " + error.message);
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    Tell("rtf2html: out of memory");
    return ExitFailed;
  } catch (const std::exception& error) {
    Tell(std::string("rtf2html: ") + error.what());
    return ExitUsageError;
  }
}
