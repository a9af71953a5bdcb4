// RTF-to-HTML conversion: the subsystem's entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtf2html/HtmlClasses.h"
#include "rtf2html/RtfClasses.h"

namespace orbuno::platform {
class NewFiles;
}

namespace orbuno::rtf2html {

// Converts RTF text to HTML text (both 8-bit, in the system's code page).
// Pictures are written as files rtfimgN.EXT into `baseDir`/`imageFolder`
// (an empty `baseDir` is the current folder) and linked relative to
// `baseDir`; N rises across all conversions of the process. They are
// written aside and go into place when the conversion succeeds (replacing
// files of their names); a conversion that fails leaves the folders as
// they were, no folder made. Raises EConvertError with an English message
// on bad input.
std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder);

// The same, handing the HTML text to `sink` in pieces as it is made,
// instead of building one string of it. An error can come after some
// pieces: the caller then discards them.
void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink);

struct TConvertOptions {
  // Pixels that the bitmaps and metafiles of one conversion may take when
  // decoded or drawn, all together; past that, metafiles are written as
  // they stand and bitmaps are skipped, each with a warning.
  std::int64_t MaxPicturePixels = 16 * 1024 * 1024;
  // Where given, the pictures (and the folders made for them) are added to
  // this set instead, and go into place when the caller commits it, with
  // the HTML file, say.
  orbuno::platform::NewFiles* PictureFiles = nullptr;
};

// What a conversion noticed besides its output.
struct TConvertReport {
  bool Truncated = false;             // the RTF text ended inside a group
  int CodePage = 0;                   // the document's "\\ansicpgN"; 0 where it names none
  std::vector<std::string> Warnings;  // pictures not converted, and why
  std::vector<std::string> Pictures;  // the picture files written
};

// The same with options, reporting to `report`.
void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink, const TConvertOptions& options, TConvertReport& report);

// Raises EConvertError unless the picture folder lies inside the base
// folder: a relative path without "..".
void CheckImageFolder(std::string_view imageFolder);

// The HTML font size ("1" to "6") for the parameter of "fs" (half-points).
std::string_view FontSizeToHtml(std::string_view parameter);

// The character that separates folders in paths and picture links.
#ifdef _WIN32
inline constexpr char PathDelimiter = '\\';
#else
inline constexpr char PathDelimiter = '/';
#endif

}  // namespace orbuno::rtf2html
