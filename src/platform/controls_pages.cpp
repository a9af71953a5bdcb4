/*
 * Lays out a page control's pages. Pages are found on each call as the children of kind kTabSheet,
 * in child order. ShowActivePage gives every page the same display area and makes only the page at
 * active_ visible. A new TabSheet registers through PageAdded, and a change of the control's
 * bounds re-lays the pages out through StateChanged.
 */
#include "platform/controls_pages.h"

#include "platform/system.h"

namespace orbuno::platform {

namespace {
constexpr int kTabHeight = 21;  // the row of tabs along the top
constexpr int kPageMargin = 4;  // between the frame and a page
}  // namespace

PageControl::PageControl(Control* parent, std::string name)
    : Control(ControlKind::kPageControl, std::move(name), parent) {
  CreatePeer();
}

std::vector<TabSheet*> PageControl::Pages() const {
  std::vector<TabSheet*> pages;
  for (Control* child : Children())
    if (child->Kind() == ControlKind::kTabSheet) pages.push_back(static_cast<TabSheet*>(child));
  return pages;
}

Rect PageControl::DisplayRect() const {
  const Rect& own = Bounds();
  // With a margin of 4 and tabs 21 high, a 200 by 150 control gives the values 4, 25, 196 and 146.
  return {kPageMargin, kTabHeight + kPageMargin, own.Width() - kPageMargin, own.Height() - kPageMargin};
}

void PageControl::PageAdded() {
  // Only the first page becomes active by itself; later pages leave the current choice alone.
  if (active_ < 0) active_ = 0;
  Changed(Property::kItems);
  ShowActivePage();
}

void PageControl::ShowActivePage() {
  const std::vector<TabSheet*> pages = Pages();
  for (int i = 0; i < int(pages.size()); ++i) {
    pages[i]->SetBounds(DisplayRect());
    // Hidden pages get their bounds too, so switching pages needs no further layout.
    pages[i]->SetVisible(i == active_);
  }
}

void PageControl::StateChanged(Property what) {
  if (what == Property::kBounds) ShowActivePage();  // the pages fill the new area
}

void PageControl::SetActivePageIndex(int index) {
  // Unlike a radio group, an out-of-range index keeps the current page instead of clearing the
  // choice.
  if (index < 0 || index >= PageCount() || index == active_) return;
  active_ = index;
  Changed(Property::kSelection);
  ShowActivePage();
}

void PageControl::UserSelectPage(int index) {
  // Repeats SetActivePageIndex's checks so that onChange runs only when the page really switches.
  if (!Enabled() || index < 0 || index >= PageCount() || index == active_) return;
  SetActivePageIndex(index);
  RunHandler(onChange);
}

TabSheet::TabSheet(PageControl* owner, std::string name)
    : Control(ControlKind::kTabSheet, std::move(name), owner) {
  CreatePeer();
  // Runs last, once this page has its peer, so the page control can size the page and show or hide
  // it.
  owner->PageAdded();
}

GroupBox::GroupBox(Control* parent, std::string name)
    : Control(ControlKind::kGroupBox, std::move(name), parent) {
  CreatePeer();
}

}  // namespace orbuno::platform
