// The HTML tree: writer, attributes, moving nodes and the table passes.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtf2html/HtmlClasses.h"

namespace orbuno::rtf2html {
namespace {

// The tag is made on the heap and handed to its parent. The reference taken before the move stays
// valid, because moving a unique_ptr does not move the object it points to.
THtmlTag& Add(THtmlTag& parent, const std::string& name) {
  auto tag = std::make_unique<THtmlTag>(name);
  THtmlTag& result = *tag;
  parent.AddChild(std::move(tag));
  return result;
}

// A one-row table whose cells have the given widths.
THtmlTag& AddTable(THtmlTag& parent, std::initializer_list<const char*> widths) {
  // A table holds one row, and each cell gets a width attribute unless the entry is nullptr.
  THtmlTag& row = Add(Add(parent, "table"), "tr");
  for (const char* width : widths) {
    THtmlTag& cell = Add(row, "td");
    if (width != nullptr) cell.NewAttribute("width", width);
  }
  // The table is returned (the row's parent), so callers can reach its rows.
  return *row.Parent();
}

// An empty td is written as &nbsp;. A br with attributes closes itself with " />", but a br with
// children gets an opening and closing tag. Style items are written as " name: value;".
TEST(HtmlWriter, WritesTagsAsTheConverterExpects) {
  THtmlTag root("html");
  Add(root, "td");
  // Text that is only "" still leaves the cell empty, so it also gets &nbsp;.
  Add(root, "td").AddText("");
  Add(root, "br").NewAttribute("clear", "all");
  Add(Add(root, "br"), "b");
  Add(root, "b");
  THtmlTag& font = Add(root, "font");
  font.Attribute("size").SetValue("2");
  font.Style().Item("color").SetValue("#FF0000");
  font.Style().Item("font-family").SetValue("Tahoma;");
  font.AddText("Hi");
  EXPECT_EQ(root.GetHtml(),
            "<html><td>&nbsp;</td><td>&nbsp;</td><br clear=\"all\" /><br><b></b></br><b></b>"
            "<font size=\"2\" style=\" color: #FF0000; font-family: Tahoma;;\">Hi</font></html>");
}

TEST(HtmlWriter, EscapesTextAndAttributesButNotMarkup) {
  THtmlTag root("p");
  // Attribute values escape quotes as well as <, > and &.
  root.NewAttribute("title", "a\"b<c>&");
  // Text escapes <, > and &, but keeps the quote as it stands. Existing entities are escaped
  // again.
  root.AddText("<script>&amp;\"");
  // Markup is written exactly as given.
  root.AddMarkup("&nbsp;<img />");
  EXPECT_EQ(root.GetHtml(), "<p title=\"a&quot;b&lt;c&gt;&amp;\">&lt;script&gt;&amp;amp;\"&nbsp;<img /></p>");
}

TEST(HtmlWriter, OutlineShowsOneLevel) {
  THtmlTag root("div");
  root.NewAttribute("id", "x");
  // The outline shows the tag's attributes, and with no children it closes itself.
  EXPECT_EQ(root.GetOutline(), "<div id=\"x\" />");
  Add(root, "b").AddText("deep");
  // With children, the outline shows "..." instead of writing them.
  EXPECT_EQ(root.GetOutline(), "<div id=\"x\">...</div>");
}

TEST(HtmlWriter, DeepTreeWritesAndFreesWithoutRecursion) {
  auto root = std::make_unique<THtmlTag>("html");
  THtmlTag* tag = root.get();
  for (int i = 0; i < 1'000'000; ++i) tag = &Add(*tag, "b");
  const std::string html = root->GetHtml();
  // "<html></html>" is 13 characters, and each nested "<b></b>" adds 7.
  EXPECT_EQ(html.size(), 13 + 1'000'000 * 7u);
  // Freeing the million-deep chain must also finish without running out of stack.
  root.reset();
}

TEST(HtmlNodes, TextAttributesAndStylesAreFoundAgain) {
  THtmlTag tag("p");
  tag.AddText("a");
  tag.AddText("b");
  // Adjacent text pieces merge into one child.
  EXPECT_EQ(tag.ChildCount(), 1);
  Add(tag, "br");
  tag.AddText("c");
  // Text after a br starts a new child: a and b merged, then br, then c, which makes 3.
  EXPECT_EQ(tag.ChildCount(), 3);
  EXPECT_EQ(&tag.Style(), &tag.Style());
  EXPECT_EQ(&tag.Attribute("id"), &tag.Attribute("id"));
  EXPECT_EQ(&tag.Style().Item("color"), &tag.Style().Item("color"));
  // NewAttribute always appends, so "x" appears twice.
  tag.NewAttribute("x", "1");
  tag.NewAttribute("x", "2");
  // The four attributes are style and id, made by the lookups above, plus the two "x".
  EXPECT_EQ(tag.AttributeCount(), 4);
  // The value comes from the first attribute of that name, and a missing name gives "".
  EXPECT_EQ(tag.AttributeValue("x"), "1");
  EXPECT_EQ(tag.AttributeValue("none"), "");
  tag.Style().SetValue("ignored");
  // The style's value is built from its items, so SetValue has no effect. The color item made by
  // the lookup above has an empty value.
  EXPECT_EQ(tag.Style().GetValue(), " color: ;");
}

TEST(HtmlNodes, IndexErrors) {
  THtmlTag tag("p");
  THtmlTagStyle style;
  // Index 0 of a tag with no children, a negative attribute index and index 3 of an empty style
  // are all out of range.
  for (auto remove : {std::function<void()>([&] { tag.DeleteChild(0); }), std::function<void()>([&] { tag.DeleteAttribute(-1); }),
                      std::function<void()>([&] { style.Delete(3); })}) {
    EXPECT_THROW(remove(), EConvertError);
  }
  try {
    tag.DeleteChild(5);
  } catch (const EConvertError& error) {
    // The message gives the index as it was asked for.
    EXPECT_STREQ(error.what(), "Index 5 out of range.");
  }
}

TEST(HtmlNodes, SetParentMovesAndRefusesCycles) {
  THtmlTag root("html");
  THtmlTag& a = Add(root, "a");
  THtmlTag& b = Add(root, "b");
  THtmlTag& child = Add(a, "i");
  // The move takes the child out of a and puts it under b.
  child.SetParent(b);
  EXPECT_EQ(a.ChildCount(), 0);
  ASSERT_EQ(b.ChildCount(), 1);
  EXPECT_EQ(b.Children(0), &child);
  EXPECT_EQ(child.Parent(), &b);
  try {
    b.SetParent(b);
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Cannot set self to parent");
  }
  // A tag cannot become the child of its own descendant, since that would hang it below itself.
  EXPECT_THROW(b.SetParent(child), EConvertError);  // would hang b below itself
  // Detach returns ownership of the same object and takes it out of root.
  EXPECT_EQ(b.Detach().get(), &b);
  EXPECT_EQ(root.ChildCount(), 1);
}

// The cases show that the search starts at the tag itself and climbs upward. A row or table
// between the start and the wanted name can end it with nullptr.
TEST(HtmlFindEnclosing, StaysInsideItsRowOrTable) {
  THtmlTag root("html");
  THtmlTag& outerCell = Add(Add(Add(Add(root, "div"), "table"), "tr"), "td");
  THtmlTag& inner = Add(outerCell, "table");
  THtmlTag& innerCell = Add(Add(inner, "tr"), "td");
  THtmlTag& bold = Add(innerCell, "b");
  EXPECT_EQ(bold.FindEnclosing("table"), nullptr);   // a row lies between
  EXPECT_EQ(bold.FindEnclosing("td"), &innerCell);
  EXPECT_EQ(inner.FindEnclosing("td"), nullptr);     // never leaves its table
  EXPECT_EQ(inner.FindEnclosing("table"), &inner);
  EXPECT_EQ(innerCell.FindEnclosing("tr"), innerCell.Parent());
  EXPECT_EQ(inner.FindEnclosing("tr"), outerCell.Parent());  // goes through tables
  EXPECT_EQ(bold.FindEnclosing("div"), nullptr);
  EXPECT_EQ(bold.FindEnclosing("b"), &bold);
}

// Only tables that are empty at the start are removed. The outer table, emptied by that removal,
// stays, and the empty p is untouched.
TEST(HtmlRemoveEmpty, KeepsTablesThatBecomeEmpty) {
  THtmlTag root("html");
  Add(Add(root, "table"), "table");
  Add(root, "table");
  Add(root, "p");
  root.RemoveEmpty("table");
  EXPECT_EQ(root.GetHtml(), "<html><table></table><p></p></html>");
}

TEST(HtmlMergeTables, JoinsRowsOfEqualTotalWidth) {
  struct Case {
    std::initializer_list<const char*> first, second;
    int tables;
  };
  // Tables merge when their rows have equal width sums. 100+50=150 equals 75+75, so they make one
  // table, but 160 does not.
  for (const Case& c : {Case{{"100", "50"}, {"75", "75"}, 1}, Case{{"100", "50"}, {"100", "60"}, 2}}) {
    THtmlTag root("html");
    AddTable(root, c.first);
    AddTable(root, c.second);
    root.MergeTables();
    EXPECT_EQ(root.ChildCount(), c.tables);
    auto* table = dynamic_cast<THtmlTag*>(root.Children(0));
    // 3 minus the table count is the number of rows in the first table: 2 when merged, 1 when not.
    EXPECT_EQ(table->ChildCount(), 3 - c.tables);
  }
}

// The widths 10+10, then 20, then 5+15 each sum to 20, the same as the first row, so they merge
// into 3 rows. The two rows of 30 make the second table. The two tables nested in the last cell
// merge as well.
TEST(HtmlMergeTables, RunsComparedWithTheFirstRowAndNested) {
  THtmlTag root("html");
  AddTable(root, {"10", "10"});
  AddTable(root, {"20"});
  AddTable(root, {"5", "15"});
  AddTable(root, {"30"});
  THtmlTag& cell = *dynamic_cast<THtmlTag*>(dynamic_cast<THtmlTag*>(AddTable(root, {"30"}).Children(0))->Children(0));
  AddTable(cell, {"1"});
  AddTable(cell, {"1"});
  root.MergeTables();
  ASSERT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(dynamic_cast<THtmlTag*>(root.Children(0))->ChildCount(), 3);
  EXPECT_EQ(dynamic_cast<THtmlTag*>(root.Children(1))->ChildCount(), 2);
  EXPECT_EQ(cell.ChildCount(), 1);
}

// A cell without a width keeps its row from matching any other row, even another row without
// widths.
TEST(HtmlMergeTables, RowsWithACellWithoutWidthMatchNone) {
  THtmlTag root("html");
  AddTable(root, {"10", nullptr});
  AddTable(root, {"10"});
  AddTable(root, {nullptr});
  AddTable(root, {nullptr});
  root.MergeTables();
  EXPECT_EQ(root.GetHtml(),
            "<html><table><tr><td width=\"10\">&nbsp;</td><td>&nbsp;</td></tr></table>"
            "<table><tr><td width=\"10\">&nbsp;</td></tr></table>"
            "<table><tr><td>&nbsp;</td></tr></table><table><tr><td>&nbsp;</td></tr></table></html>");
}

// A tree written and freed line by line keeps using the same memory: what
// is given back serves the next request of its size.
TEST(HtmlArena, MemoryGivenBackServesTheNextNodes) {
  // While this arena is in scope, new nodes are taken from it.
  THtmlArena arena;
  THtmlTag root("div");
  std::vector<const void*> first;
  for (int line = 0; line < 3; ++line) {
    std::vector<const void*> nodes;
    for (int i = 0; i < 50; ++i) {
      THtmlTag& table = Add(root, "table");
      THtmlTag& row = Add(table, "tr");
      nodes.push_back(&table);
      nodes.push_back(&row);
      nodes.push_back(&row.NewAttribute("width", "10"));
    }
    // The addresses are sorted, so only which memory is reused matters, not the order it is given
    // out.
    std::sort(nodes.begin(), nodes.end());
    if (line == 0) first = nodes;
    EXPECT_EQ(nodes, first) << "line " << line;
    // Clearing the children gives their memory back to the arena. The next line must get the same
    // addresses.
    root.ClearChildren();
  }
}

TEST(HtmlArena, TreesBuiltInItWriteAndFreeLikeOthers) {
  // This tag is made before any arena exists and later joins a tree built in one.
  auto fromHeap = std::make_unique<THtmlTag>("p");
  fromHeap->AddText("heap");
  {
    THtmlArena arena;
    THtmlTag root("html");
    THtmlTag* tag = &root;
    for (int i = 0; i < 100'000; ++i) tag = &Add(*tag, "b");
    tag->NewAttribute("id", std::string(40, 'x'));  // longer than a string keeps inline
    tag->AddMarkup(std::string(100'000, 'm'));
    // The heap-made node is freed through the heap even though its parent lives in the arena.
    root.AddChild(std::move(fromHeap));  // made outside, freed through the heap
    {
      // A nested arena takes over for its own scope, and the node made there still writes and
      // frees normally.
      THtmlArena standsAside;
      Add(root, "i").AddText("inner");
    }
    // This deletes the 100,000-deep chain of b tags with its long attribute and markup.
    root.DeleteChild(0);
    EXPECT_EQ(root.GetHtml(), "<html><p>heap</p><i>inner</i></html>");
  }
  // With no arena left, nodes come from the heap again.
  THtmlTag after("p");  // no arena any more: the heap again
  Add(after, "b");
  EXPECT_EQ(after.GetHtml(), "<p><b></b></p>");
}

}  // namespace
}  // namespace orbuno::rtf2html
