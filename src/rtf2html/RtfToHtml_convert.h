// The converter's walk, as the entry points call it.
#pragma once

#include <string>
#include <string_view>

#include "RtfTokens.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno::rtf2html {

// Converts the text of `tokens` into `html`, and hands the HTML text to
// `sink`, or without one leaves it in `out`. Pictures go into
// `imageFolder` inside `baseDir`; `report` gets what the conversion met.
void ConvertTokens(const TRtfTokens& tokens, THtmlDocument& html, std::string_view baseDir,
                   std::string_view imageFolder, const TConvertOptions& options, TConvertReport& report,
                   std::string& out, const THtmlSink* sink);

}  // namespace orbuno::rtf2html
