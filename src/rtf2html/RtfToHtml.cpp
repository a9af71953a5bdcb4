/*
 * Public entry points of the RTF-to-HTML conversion, with two helpers the converter uses. Each
 * overload goes through Convert, which tokenizes the RTF and runs ConvertTokens over a fresh
 * document tree. Convert commits the picture files itself only when the caller's options gave no
 * file set of their own. On any failure it clears the report's picture list before rethrowing, so
 * no pictures are listed for a conversion that did not finish.
 */
#include "rtf2html/RtfToHtml.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/files/new_file.h"
#include "RtfToHtml_convert.h"
#include "RtfTokens.h"

namespace orbuno::rtf2html {

std::string_view FontSizeToHtml(std::string_view parameter) {
  // The parameter is in half-points and maps to HTML sizes 1 to 6: \fs24 is 12 points and gives
  // "3"; a missing or non-numeric parameter counts as 0 and gives "1".
  const std::int32_t points = StrToIntDef(parameter, 0) / 2;
  if (points >= 0 && points <= 6) return "1";
  if (points >= 7 && points <= 10) return "2";
  if (points >= 11 && points <= 12) return "3";
  if (points >= 13 && points <= 15) return "4";
  if (points >= 16 && points <= 18) return "5";
  return "6";
}

void CheckImageFolder(std::string_view imageFolder) {
  // Absolute means a leading slash or backslash, or a colon as the second character; an empty
  // folder passes.
  const bool absolute = !imageFolder.empty() && (imageFolder[0] == '/' || imageFolder[0] == '\\' ||
                                                 (imageFolder.size() >= 2 && imageFolder[1] == ':'));
  bool up = false;
  // Splits on either slash and checks every segment, including the empty one after a trailing
  // separator: "img/../x" yields img, .. and x and is refused. start passes the size only after
  // the last segment, which ends the loop.
  for (std::size_t start = 0; start <= imageFolder.size();) {
    const std::size_t end = std::min(imageFolder.find_first_of("/\\", start), imageFolder.size());
    up = up || imageFolder.substr(start, end - start) == "..";
    start = end + 1;
  }
  if (absolute || up) {
    throw EConvertError("The image folder \"" + std::string(imageFolder) + "\" must lie inside the base folder");
  }
}

namespace {

void CommitPictures(platform::NewFiles& pictures) {
  try {
    pictures.Commit();
  } catch (const std::runtime_error& error) {
    throw EConvertError(error.what());
  }
}

// Converts and hands the HTML text to `sink`, or without one leaves it in
// `out`. The pictures go into place when the conversion succeeds, unless
// the caller puts them there.
void Convert(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
             const TConvertOptions& options, TConvertReport& report, std::string& out, const THtmlSink* sink) {
  THtmlArena arena;  // the tree takes its memory from here, freed in one go
  THtmlDocument html;
  platform::NewFiles pictures;
  TConvertOptions own = options;
  // The options are copied so the local file set can stand in without touching the caller's
  // options.
  if (own.PictureFiles == nullptr) own.PictureFiles = &pictures;
  try {
    const TRtfTokens tokens(rtf);
    ConvertTokens(tokens, html, baseDir, imageFolder, own, report, out, sink);
    if (own.PictureFiles == &pictures) CommitPictures(pictures);
  } catch (...) {
    report.Pictures.clear();
    throw;
  }
}

}  // namespace

std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder) {
  std::string out;
  ReserveHtml(out, rtf.size());  // the HTML of text is longer than its RTF
  TConvertReport report;
  // The report is discarded; the overload that takes a TConvertReport gives access to it.
  Convert(rtf, baseDir, imageFolder, {}, report, out, nullptr);
  return out;
}

void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink) {
  TConvertReport report;
  std::string buffer;
  Convert(rtf, baseDir, imageFolder, {}, report, buffer, &sink);
}

void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink, const TConvertOptions& options, TConvertReport& report) {
  std::string buffer;
  Convert(rtf, baseDir, imageFolder, options, report, buffer, &sink);
}

}  // namespace orbuno::rtf2html
