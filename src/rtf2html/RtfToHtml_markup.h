// The markup around a converted text run, and a cache of the markup of
// the formats met lately. Part of the converter's one compilation unit
// (RtfToHtml_converter.cpp), where its hot paths are inlined into the walk.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "rtf2html/HtmlClasses.h"

namespace orbuno::rtf2html {
namespace {

// Views of the same piece of storage, which therefore show the same text.
bool Same(std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); }

// The markup around a text run: the one tag that carries every property
// that differs from the enclosing output (a "div", else a "font", else a
// "span"), then "b", "i" and "u". Sizes, alignments and colours are the
// converter's own words and go out as they are; font names come from the
// text and are escaped.
class RunFormat {
 public:
  RunFormat(bool bold, bool italic, bool underline) : bold_(bold), italic_(italic), underline_(underline) {}

  RunFormat& Open(std::string_view name) {
    if (name_.empty()) name_ = name;
    return *this;
  }
  // Member by member: a whole-record copy from a temporary stalls the
  // processor on loads of what it has just stored.
  void AddAttribute(std::string_view name, std::string_view value) {
    auto& attribute = attributes_[attributeCount_++];
    attribute.first = name;
    attribute.second = value;
  }
  void AddStyle(std::string_view name, std::string_view value, bool fromText = false) {
    if (styleCount_ == 0) AddAttribute("style", {});
    Style& style = style_[styleCount_++];
    style.Name = name;
    style.Value = value;
    style.FromText = fromText;
  }

  // The same markup, told by the storage the texts lie in.
  bool SameAs(const RunFormat& other) const {
    if (!Same(name_, other.name_) || attributeCount_ != other.attributeCount_ || styleCount_ != other.styleCount_ ||
        bold_ != other.bold_ || italic_ != other.italic_ || underline_ != other.underline_) {
      return false;
    }
    for (int i = 0; i < attributeCount_; ++i) {
      if (!Same(attributes_[i].first, other.attributes_[i].first) ||
          !Same(attributes_[i].second, other.attributes_[i].second)) {
        return false;
      }
    }
    for (int i = 0; i < styleCount_; ++i) {
      if (!Same(style_[i].Name, other.style_[i].Name) || !Same(style_[i].Value, other.style_[i].Value)) return false;
    }
    return true;
  }

  void WriteStart(std::string& out) const {
    if (!name_.empty()) {
      out += '<';
      out += name_;
      for (int i = 0; i < attributeCount_; ++i) {
        const auto& [name, value] = attributes_[i];
        out += ' ';
        out += name;
        out += "=\"";
        if (name == "style") {
          WriteStyle(out);
        } else {
          out += value;
        }
        out += '"';
      }
      out += '>';
    }
    if (bold_) out += "<b>";
    if (italic_) out += "<i>";
    if (underline_) out += "<u>";
  }

  void WriteEnd(std::string& out) const {
    if (underline_) out += "</u>";
    if (italic_) out += "</i>";
    if (bold_) out += "</b>";
    if (name_.empty()) return;
    out += "</";
    out += name_;
    out += '>';
  }

 private:
  void WriteStyle(std::string& out) const {
    for (int i = 0; i < styleCount_; ++i) {
      const Style& style = style_[i];
      out += ' ';
      out += style.Name;
      out += ": ";
      if (style.FromText) {
        AppendEscaped(out, style.Value, true);
      } else {
        out += style.Value;
      }
      out += ';';
    }
  }

  struct Style {
    std::string_view Name;
    std::string_view Value;
    bool FromText;
  };
  std::string_view name_;
  std::pair<std::string_view, std::string_view> attributes_[2];  // "size" and "style" at most
  Style style_[4];  // alignment, colour, highlight and font at most
  int attributeCount_ = 0;
  int styleCount_ = 0;
  bool bold_;
  bool italic_;
  bool underline_;
};

// The markup of the formats met lately. A document repeats a handful of
// formats, so most runs copy two ready strings instead of building them.
class RunMarkupCache {
 public:
  struct Tags {
    std::string Start;
    std::string End;
  };

  const Tags& For(const RunFormat& format) {
    for (std::size_t i = 0; i < used_; ++i) {
      if (entries_[i].Format.SameAs(format)) return entries_[i].Around;
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    used_ = std::max(used_, next_ == 0 ? entries_.size() : next_);
    entry.Format = format;
    entry.Around.Start.clear();
    entry.Around.End.clear();
    format.WriteStart(entry.Around.Start);
    format.WriteEnd(entry.Around.End);
    return entry.Around;
  }

 private:
  struct Entry {
    RunFormat Format{false, false, false};
    Tags Around;
  };
  std::array<Entry, 8> entries_;
  std::size_t used_ = 0;
  std::size_t next_ = 0;
};

}  // namespace
}  // namespace orbuno::rtf2html
