#include "rtf2html/RtfToHtml.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orbuno::rtf2html {

namespace {

// Picture numbers rise across all conversions of the process.
std::atomic<std::int32_t> ImageCounter{0};

// The formatting in force. The strings view literals or the RTF
// document's tables, which outlive the walk.
struct TTextAttributes {
  std::string_view Align;
  std::string_view FontName;
  std::string_view FontSize;
  std::string_view Color;
  std::string_view BackColor;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

bool IsStopWord(const std::string& name, bool isHeaderFooter) {
  return name == "*" || name == "fonttbl" || name == "colortbl" || name == "stylesheet" || name == "info" ||
         (!isHeaderFooter && (name == "header" || name == "footer"));
}

bool IsOn(const TRtfControlWord& word) { return word.Parameter != "0"; }

std::string WithDelimiter(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != PathDelimiter) result += PathDelimiter;
  return result;
}

// The character reference for the code of "u"; negative codes count from
// 65536. Empty for codes that name no character.
std::string CharacterReference(std::string_view parameter) {
  std::int64_t code = StrToIntDef(parameter, 0);
  if (code < 0) code += 65536;
  if (code <= 0 || code > 0x10FFFF) return {};
  return "&#" + std::to_string(code) + ";";
}

class Converter {
 public:
  Converter(const TRtfDocument& rtf, THtmlDocument& html, std::string_view baseDir, std::string_view imageFolder)
      : rtf_(rtf),
        html_(html),
        imageLink_(WithDelimiter(imageFolder) + "rtfimg"),
        imageBase_(WithDelimiter(baseDir) + imageLink_),
        current_(&html.Root) {
    const std::string folder = WithDelimiter(baseDir) + std::string(imageFolder);
    std::error_code ignored;  // a folder that cannot be made shows when a picture is written
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }

  void Run() {
    TTextAttributes attrs;
    attrs.Align = "left";
    OpenTag("div", true);
    current_->Style().Item("text-align").SetValue("left");
    if (const TRtfGroup* header = rtf_.Header()) ConvertGroup(*header, attrs, attrs, true);
    ConvertGroup(rtf_.Root, attrs, attrs, false);
    if (const TRtfGroup* footer = rtf_.Footer()) ConvertGroup(*footer, attrs, attrs, true);
    html_.Root.RemoveEmpty("table");
    html_.Root.MergeTables();
  }

 private:
  // One group being walked, with its own copies of the formatting.
  struct Frame {
    const TRtfGroup* Group;
    int Next;
    TTextAttributes Attrs;
    TTextAttributes BaseAttrs;
    bool IsHeaderFooter;
    int UnicodeSkip;  // characters that stand in for a "u" character
  };

  void ConvertGroup(const TRtfGroup& group, const TTextAttributes& attrs, const TTextAttributes& baseAttrs,
                    bool isHeaderFooter) {
    std::vector<Frame> frames{{&group, 0, attrs, baseAttrs, isHeaderFooter, 1}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.Next == frame.Group->Count()) {
        frames.pop_back();
        continue;
      }
      const TRtfElement* element = frame.Group->Items(frame.Next++);
      if (auto* word = dynamic_cast<const TRtfControlWord*>(element)) {
        if (!ConvertWord(frame, *word)) frames.pop_back();
      } else if (auto* text = dynamic_cast<const TRtfText*>(element)) {
        ConvertText(frame.Attrs, frame.BaseAttrs, SkipReplacement(text->Text), false);
      } else if (auto* child = dynamic_cast<const TRtfGroup*>(element)) {
        replacementLeft_ = 0;
        if (EntersGroup(*child)) frames.push_back({child, 0, frame.Attrs, frame.BaseAttrs, false, frame.UnicodeSkip});
      }
    }
  }

  // Returns false when the word ends the walk of its group.
  bool ConvertWord(Frame& frame, const TRtfControlWord& word) {
    const std::string& name = word.Name;
    if (IsStopWord(name, frame.IsHeaderFooter)) return false;
    if (frame.Group->HasPicture) {
      ConvertPicture(*frame.Group);
      return false;
    }
    replacementLeft_ = 0;
    if (name == "u") {
      ConvertUnicode(frame, word);
    } else if (name == "uc") {
      frame.UnicodeSkip = std::max(0, StrToIntDef(word.Parameter, 1));
    } else if (name == "trowd") {
      StartRow(frame);
    } else {
      ConvertFormatting(frame.Attrs, word);
    }
    return true;
  }

  void ConvertFormatting(TTextAttributes& attrs, const TRtfControlWord& word) {
    const std::string& name = word.Name;
    const std::string& parameter = word.Parameter;
    if (name == "fs") {
      attrs.FontSize = FontSizeToHtml(parameter);
    } else if (name == "f") {
      const std::string* font = rtf_.Fonts.Find(parameter);
      attrs.FontName = font == nullptr ? std::string_view() : *font;
    } else if (name == "b") {
      attrs.Bold = IsOn(word);
    } else if (name == "i" || name == "c") {
      attrs.Italic = IsOn(word);
    } else if (name == "ul") {
      attrs.Underline = IsOn(word);
    } else if (name == "ulnone") {
      attrs.Underline = false;
    } else if (name == "ql" || name == "pard") {
      attrs.Align = "left";
    } else if (name == "qr") {
      attrs.Align = "right";
    } else if (name == "qc") {
      attrs.Align = "center";
    } else if (name == "qj") {
      attrs.Align = "justify";
    } else if (name == "cf") {
      attrs.Color = rtf_.Color(StrToInt(parameter));
    } else if (name == "highlight") {
      attrs.BackColor = rtf_.Color(StrToInt(parameter));
    } else {
      ConvertStructure(word);
    }
  }

  void ConvertStructure(const TRtfControlWord& word) {
    const std::string& name = word.Name;
    if (name == "par") {
      EnsureCell();
      current_->AddChild(std::make_unique<THtmlTag>("br"));
      atLineStart_ = true;
    } else if (name == "tab") {
      current_->AddMarkup("&nbsp;&nbsp;&nbsp;&nbsp;");
    } else if (name == "cellx") {
      cellBounds_.push_back(StrToInt(word.Parameter));
    } else if (name == "cell") {
      EnsureCell();
      SetCellWidth();
      CloseTag("td");
    } else if (name == "row") {
      if (current_->Name == "td") CloseTag("td");
      if (current_->Name == "tr") CloseTag("tr");
      CloseTag("table");
    }
  }

  // "trowd": a new row definition; outside a table it opens one.
  void StartRow(Frame& frame) {
    cellBounds_.clear();
    previousBound_ = 0;
    if (current_->Name != "table") OpenTag("table", true);
    if (frame.Attrs.Align != frame.BaseAttrs.Align) {
      current_->Style().Item("text-align").SetValue(std::string(frame.Attrs.Align));
      current_->Attribute("align").SetValue(std::string(frame.Attrs.Align));
      frame.BaseAttrs.Align = frame.Attrs.Align;
    }
    current_->Attribute("border").SetValue("1px");
  }

  // A character given by its code comes out as a character reference; the
  // replacement characters that follow it for older readers do not.
  void ConvertUnicode(const Frame& frame, const TRtfControlWord& word) {
    const std::string reference = CharacterReference(word.Parameter);
    if (!reference.empty()) ConvertText(frame.Attrs, frame.BaseAttrs, reference, true);
    const char delimiter = word.Delimiter;
    const bool delimiterWasReplacement = delimiter != 0 && delimiter != ' ' && delimiter != '\r' && delimiter != '\n';
    replacementLeft_ = std::max(0, frame.UnicodeSkip - (delimiterWasReplacement ? 1 : 0));
  }

  std::string_view SkipReplacement(std::string_view text) {
    const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(replacementLeft_), text.size());
    replacementLeft_ = 0;
    return text.substr(skipped);
  }

  // A text run, wrapped in the tags its formatting needs.
  void ConvertText(const TTextAttributes& attrs, const TTextAttributes& base, std::string_view text, bool markup) {
    if (text.empty()) return;
    EnsureCell();
    int opened = 0;
    // The first wrapper carries every property that differs.
    auto wrapper = [&](const char* name) -> THtmlTag& {
      if (opened == 0) {
        OpenTag(name, false);
        opened = 1;
      }
      return *current_;
    };
    if (attrs.Align != base.Align && atLineStart_) {
      wrapper("div").Style().Item("text-align").SetValue(std::string(attrs.Align));
    }
    if (attrs.FontSize != base.FontSize) wrapper("font").Attribute("size").SetValue(std::string(attrs.FontSize));
    if (attrs.Color != base.Color) wrapper("span").Style().Item("color").SetValue(std::string(attrs.Color));
    if (attrs.BackColor != base.BackColor) {
      wrapper("span").Style().Item("background-color").SetValue(std::string(attrs.BackColor));
    }
    if (!attrs.FontName.empty() && attrs.FontName != base.FontName) {
      wrapper("span").Style().Item("font-family").SetValue(std::string(attrs.FontName));
    }
    for (const auto& [on, name] : {std::pair{attrs.Bold, "b"}, {attrs.Italic, "i"}, {attrs.Underline, "u"}}) {
      if (!on) continue;
      OpenTag(name, false);
      ++opened;
    }
    if (markup) {
      current_->AddMarkup(text);
    } else {
      current_->AddText(text);
    }
    for (; opened > 0; --opened) current_ = current_->Parent();
    atLineStart_ = false;
  }

  void ConvertPicture(const TRtfGroup& group) {
    const std::string number = std::to_string(++ImageCounter);
    EnsureCell();
    const std::string written = group.SavePicture(imageBase_, number);
    std::string tag = "<img src=\"";
    AppendEscaped(tag, imageLink_ + number + std::filesystem::path(written).extension().string(), true);
    current_->AddMarkup(tag + "\" />");
  }

  // A row definition group closes the open row; the last row's repeated
  // definition closes its table and is not walked.
  bool EntersGroup(const TRtfGroup& group) {
    if (!group.HasRowDef) return true;
    if (current_->Name == "tr") CloseTag("tr");
    if (current_->Name == "table" && group.HasLastRow) {
      CloseTag("table");
      return false;
    }
    return true;
  }

  void EnsureCell() {
    if (current_->Name == "table") OpenTag("tr", false);
    if (current_->Name == "tr") {
      OpenTag("td", false);
      atLineStart_ = true;
    }
  }

  void OpenTag(std::string name, bool cellCheck) {
    if (cellCheck) EnsureCell();
    auto tag = std::make_unique<THtmlTag>(std::move(name));
    THtmlTag* opened = tag.get();
    current_->AddChild(std::move(tag));
    current_ = opened;
  }

  void CloseTag(std::string_view name) {
    if (THtmlTag* tag = current_->FindEnclosing(name)) current_ = tag->Parent() != nullptr ? tag->Parent() : tag;
  }

  void SetCellWidth() {
    if (cellBounds_.empty()) return;
    const std::int64_t bound = cellBounds_.front();
    cellBounds_.pop_front();
    const std::int64_t width = bound - previousBound_;
    previousBound_ = bound;
    current_->NewAttribute("width", std::to_string(width / 18));
  }

  const TRtfDocument& rtf_;
  THtmlDocument& html_;
  const std::string imageLink_;  // picture link without number and extension
  const std::string imageBase_;  // picture path without number and extension
  THtmlTag* current_;
  bool atLineStart_ = true;
  std::deque<std::int32_t> cellBounds_;
  std::int64_t previousBound_ = 0;
  int replacementLeft_ = 0;  // replacement characters of a "u" still to skip
};

}  // namespace

std::string_view FontSizeToHtml(std::string_view parameter) {
  const std::int32_t points = StrToIntDef(parameter, 0) / 2;
  if (points >= 0 && points <= 6) return "1";
  if (points >= 7 && points <= 10) return "2";
  if (points >= 11 && points <= 12) return "3";
  if (points >= 13 && points <= 15) return "4";
  if (points >= 16 && points <= 18) return "5";
  return "6";
}

void ConvertDocument(const TRtfDocument& rtf, THtmlDocument& html, std::string_view baseDir,
                     std::string_view imageFolder) {
  Converter(rtf, html, baseDir, imageFolder).Run();
}

std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder) {
  THtmlDocument html;
  {
    TRtfDocument document;
    document.Parse(rtf);
    ConvertDocument(document, html, baseDir, imageFolder);
  }
  return html.Root.GetHtml();
}

}  // namespace orbuno::rtf2html
