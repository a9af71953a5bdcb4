// The options window's list of answer dictionaries.
#include <algorithm>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/metrics.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ui/u_options.h"

namespace orbuno {

namespace {
// Each row holds two cells: the caption shown first, and in this column the full path that lookups
// and the collected list use.
constexpr int kPathColumn = 1;
constexpr unsigned kDeleteKey = 46;
}  // namespace

void TOptionsForm::AddItem(const std::u16string& path) {
  // Without an OnDictCaption handler the caption is the path itself.
  lvDicts.AddRow({OnDictCaption ? OnDictCaption(path) : path, path});
}

void TOptionsForm::NormalizeWidth() {
  int widest = 0;
  for (const platform::ListRow& row : lvDicts.Rows())
    widest = std::max(widest, platform::TextWidth(lvDicts.GetFont(), row.cells[0]) + platform::MenuCheckMarkWidth());
  // Column 0 gets the widest caption plus the check mark plus 12 pixels, and column 1 gets the
  // rest less 34. For example, widest 200 in a 500-pixel list gives 212 and 266.
  lvDicts.SetColumnWidth(0, widest + 12);
  lvDicts.SetColumnWidth(1, lvDicts.Bounds().Width() - widest - 34);
}

void TOptionsForm::ScanDefaultDir() {
  lvDicts.ClearRows();
  // Cleared together with the rows, so MarkStoredDicts skips only the files this scan refused.
  FRejectedDicts.clear();
  std::vector<std::u16string> names;
  try {
    names = platform::ListFiles(FDictDir, u".ini");
  } catch (const platform::IoError& error) {
    // An unreadable folder lists no rows, and says why.
    platform::ShowMessageBox(window.Handle(), error.Text(), window.Text(), platform::kMbIconError);
  }
  for (const std::u16string& name : names) {
    // The file name is appended to FDictDir with no separator inserted.
    const std::u16string path = FDictDir + name;
    // Without an OnCheckDict handler every file is refused.
    if (OnCheckDict && OnCheckDict(path)) {
      AddItem(path);
    } else {
      FRejectedDicts.insert(path);
    }
  }
  NormalizeWidth();
}

int TOptionsForm::FindDictRow(const std::u16string& path) const {
  const std::vector<platform::ListRow>& rows = lvDicts.Rows();
  for (int i = 0; i < int(rows.size()); ++i)
    if (rows[i].cells[kPathColumn] == path) return i;
  // Returns the row count when no row holds the path; callers compare the result against RowCount.
  return int(rows.size());
}

// Keeps only the entries that pass the check, erasing the others in place, and ticks their rows,
// adding rows for paths the scan did not list. For example, {a, b, c} with b refused ends as {a,
// c}, with both ticked.
void TOptionsForm::MarkStoredDicts(std::vector<std::u16string>& list) {
  for (std::size_t i = 0; i < list.size();) {
    const std::u16string entry = list[i];
    // A file the scan refused a moment ago is not checked (nor reported) again.
    if (FRejectedDicts.contains(entry) || !OnCheckDict || !OnCheckDict(entry)) {
      list.erase(list.begin() + std::ptrdiff_t(i));  // the next entry moves into its place
      continue;
    }
    int row = FindDictRow(entry);
    // Not found: the row AddItem appends is the last one.
    if (row == lvDicts.RowCount()) {
      AddItem(entry);
      row = lvDicts.RowCount() - 1;
    }
    lvDicts.SetRowChecked(row, true);
    ++i;
  }
}

void TOptionsForm::CollectCheckedDicts(std::vector<std::u16string>& list) const {
  // Rebuilds the list from scratch, in row order, with the paths of ticked rows only.
  list.clear();
  for (const platform::ListRow& row : lvDicts.Rows())
    if (row.checked) list.push_back(row.cells[kPathColumn]);
}

void TOptionsForm::DiagAddNew() {
  odDictFile.initialDir = FDictDir;
  // A cancelled dialog changes nothing.
  if (!odDictFile.Execute(window.Handle())) return;
  // A file the check refuses is dropped without a row and is not recorded in FRejectedDicts.
  if (OnCheckDict && OnCheckDict(odDictFile.fileName)) {
    AddItem(odDictFile.fileName);
    NormalizeWidth();
  }
}

void TOptionsForm::DelCurItem() {
  // A negative selection means no row is selected, so nothing is deleted.
  if (lvDicts.Selected() >= 0) lvDicts.DeleteRow(lvDicts.Selected());
}

void TOptionsForm::OnKeyDelete(unsigned virtualKey) {
  if (virtualKey == kDeleteKey) DelCurItem();
}

void TOptionsForm::ClearList() { lvDicts.ClearRows(); }

void TOptionsForm::bbLoadDefClick() { ScanDefaultDir(); }

}  // namespace orbuno
