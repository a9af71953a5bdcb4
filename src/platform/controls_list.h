// A list view in report style: rows with a check box each, columns with
// widths, whole-row selection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace orbuno::platform {

struct ListColumn {
  std::u16string caption;
  int width = 50;
};

struct ListRow {
  std::vector<std::u16string> cells;  // one text per column
  bool checked = false;
};

class ListView final : public Control {
 public:
  ListView(Control* parent, std::string name);

  const std::vector<ListColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<ListColumn> columns);
  void SetColumnWidth(int column, int width);

  const std::vector<ListRow>& Rows() const { return rows_; }
  int RowCount() const { return int(rows_.size()); }
  int AddRow(std::vector<std::u16string> cells, bool checked = false);  // returns its index
  void DeleteRow(int index);
  void ClearRows();
  bool RowChecked(int index) const { return rows_.at(index).checked; }
  void SetRowChecked(int index, bool checked);
  // The selected row, -1 when none is.
  int Selected() const { return selected_; }
  void SetSelected(int index);

  // The user ticked or cleared a row's box, or selected a row.
  void UserCheckRow(int index, bool checked);
  void UserSelectRow(int index);
  // A key was released in the list (a Windows virtual-key code).
  void UserKeyUp(unsigned virtualKey);

  std::function<void(unsigned virtualKey)> onKeyUp;

 private:
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  int selected_ = -1;
};

}  // namespace orbuno::platform
