/*
 * Keeps a report-style list view's columns, rows with their check state and one selected row (-1
 * for none) in the control itself. Program-side changes call Changed with kColumns, kRows or
 * kSelection, so the peer can refresh that part alone. User* entry points record what the user did
 * and run a handler.
 */
#include "platform/controls_list.h"

#include <algorithm>

#include "platform/system.h"

namespace orbuno::platform {

ListView::ListView(Control* parent, std::string name)
    : Control(ControlKind::kListView, std::move(name), parent) {
  SetColor(kWhite);
  CreatePeer();
}

void ListView::SetColumns(std::vector<ListColumn> columns) {
  columns_ = std::move(columns);
  Changed(Property::kColumns);
}

void ListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= int(columns_.size()) || columns_[column].width == width) return;
  columns_[column].width = width;
  Changed(Property::kColumns);
}

int ListView::AddRow(std::vector<std::u16string> cells, bool checked) {
  // Pads a row to at least one cell per column and keeps any extra cells: one cell under three
  // columns becomes three, the last two empty.
  cells.resize(std::max(cells.size(), columns_.size()));
  rows_.push_back({std::move(cells), checked});
  Changed(Property::kRows);
  return RowCount() - 1;
}

void ListView::DeleteRow(int index) {
  if (index < 0 || index >= RowCount()) return;
  rows_.erase(rows_.begin() + index);
  // Keeps the selection on the same row: with row 4 selected, deleting row 2 selects row 3, and
  // deleting the selected row leaves none.
  if (selected_ == index)
    selected_ = -1;
  else if (selected_ > index)
    --selected_;
  Changed(Property::kRows);
}

void ListView::ClearRows() {
  rows_.clear();
  selected_ = -1;
  Changed(Property::kRows);
}

void ListView::SetRowChecked(int index, bool checked) {
  if (index < 0 || index >= RowCount() || rows_[index].checked == checked) return;
  rows_[index].checked = checked;
  Changed(Property::kRows);
}

void ListView::SetSelected(int index) {
  // -1 is the explicit "none"; any other out-of-range index also clears the selection.
  if (index < -1 || index >= RowCount()) index = -1;
  if (index == selected_) return;
  selected_ = index;
  Changed(Property::kSelection);
}

void ListView::UserCheckRow(int index, bool checked) {
  if (!Enabled() || index < 0 || index >= RowCount()) return;
  // Stores the state and runs onChange even when the box already had this state.
  rows_[index].checked = checked;
  RunHandler(onChange);
}

void ListView::UserSelectRow(int index) {
  if (!Enabled() || index < -1 || index >= RowCount()) return;
  selected_ = index;
  RunHandler(onChange);
}

void ListView::UserKeyUp(unsigned virtualKey) {
  // The key goes through a lambda because RunHandler is given no-argument callables here. An unset
  // onKeyUp skips the call entirely.
  if (Enabled() && onKeyUp) RunHandler([&] { onKeyUp(virtualKey); });
}

}  // namespace orbuno::platform
