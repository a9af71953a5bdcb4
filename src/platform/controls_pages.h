// Containers: a page control with its pages, and group boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"

namespace orbuno::platform {

class TabSheet;

// Tabs along the top; the page of the selected tab fills the rest. Pages
// are the page control's children, in tab order; only the active one shows.
class PageControl final : public Control {
 public:
  PageControl(Control* parent, std::string name);
  std::vector<TabSheet*> Pages() const;
  int PageCount() const { return int(Pages().size()); }
  int ActivePageIndex() const { return active_; }
  void SetActivePageIndex(int index);
  // The user chose a tab: fires onChange when the page changed.
  void UserSelectPage(int index);
  // The area the pages fill, in the page control's own coordinates.
  Rect DisplayRect() const;

 protected:
  void StateChanged(Property what) override;

 private:
  friend class TabSheet;
  void PageAdded();
  void ShowActivePage();
  int active_ = -1;
};

// One page of a page control; its text is the tab's caption.
class TabSheet final : public Control {
 public:
  TabSheet(PageControl* owner, std::string name);
};

// A frame around controls, with an optional caption (the control's text).
class GroupBox final : public Control {
 public:
  GroupBox(Control* parent, std::string name);
};

}  // namespace orbuno::platform
