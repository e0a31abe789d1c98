/*
 * Adapts table and outline data sources to Qt's item models, asking the source on demand and
 * keeping no values. Columns are known to the source by identifier and to Qt by position. An
 * outline index carries the source's own item pointer. Since the source is asked only for children
 * while Qt also asks for parents, the outline notes each item's owner and row as it hands out the
 * index. After the source's rows change, reloadData must run so that views drop their old indexes.
 */
#include "AppKit/DataSource.h"

#include <utility>

namespace appkit {

namespace {

// Columns beyond the titles show their identifier: with the one title "Name" and identifiers
// "name" and "size", section 1 reads "size".
QVariant Header(const TableColumns& columns, int section, Qt::Orientation orientation, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0) return {};
  if (section < columns.titles.size()) return columns.titles[section];
  return section < columns.identifiers.size() ? QVariant(columns.identifiers[section]) : QVariant();
}

}  // namespace

TableModel::TableModel(NSTableViewDataSource* source, TableColumns columns, QObject* parent)
    : QAbstractTableModel(parent), source_(source), columns_(std::move(columns)) {}

void TableModel::reloadData() {
  beginResetModel();
  endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
  // The cells of a flat table have no children, so a valid parent has no rows. A negative count
  // from the source is taken as zero.
  return parent.isValid() || !source_ ? 0 : std::max(0, source_->numberOfRows());
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.identifiers.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  // rowCount() is zero without a source, so the row check also guards the call on source_ below,
  // as well as indexes left over from a longer table.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  return source_->objectValue(columnIdentifier(index.column()), index.row(), role);
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
  // The source has the last word: when it refuses the value, no change is signalled and the edit
  // fails.
  if (!source_->setObjectValue(value, columnIdentifier(index.column()), index.row())) return false;
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.row() < rowCount() && source_->isEditable(columnIdentifier(index.column()), index.row()))
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(columns_, section, orientation, role);
}

OutlineModel::OutlineModel(NSOutlineViewDataSource* source, TableColumns columns, QObject* parent)
    : QAbstractItemModel(parent), source_(source), columns_(std::move(columns)) {}

void OutlineModel::reloadData() {
  beginResetModel();
  // The noted pointers may belong to items that are gone, so they are forgotten within the reset;
  // index() notes them again as views ask.
  places_.clear();
  endResetModel();
}

// Finds only items whose index was handed out since the last reset; any other gives an invalid
// index, even if the source has it.
QModelIndex OutlineModel::indexOfItem(void* item, int column) const {
  auto found = places_.find(item);
  return !item || found == places_.end() ? QModelIndex() : createIndex(found->second.second, column, item);
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const {
  if (!source_ || row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent)) return {};
  void* owner = itemAt(parent);
  void* item = source_->child(row, owner);
  if (!item) return {};
  // Needed by parent(): the third child of A is noted as {A, 2}, and A's own entry then gives A's
  // row. A top-level item has a null owner, which leads to the invalid root index. An item pointer
  // must stand at one place in the tree, as a second place would overwrite the first.
  places_[item] = {owner, row};
  return createIndex(row, column, item);
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  auto found = places_.find(itemAt(child));
  return found == places_.end() ? QModelIndex() : indexOfItem(found->second.first);
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children; the root's column is -1 and passes.
  if (!source_ || parent.column() > 0) return 0;
  void* item = itemAt(parent);
  if (item && !source_->isItemExpandable(item)) return 0;
  return std::max(0, source_->numberOfChildren(item));
}

int OutlineModel::columnCount(const QModelIndex&) const { return static_cast<int>(columns_.identifiers.size()); }

bool OutlineModel::hasChildren(const QModelIndex& parent) const {
  void* item = itemAt(parent);
  // An item is judged by being expandable, without counting, so an expandable item with no
  // children still counts as having some.
  return !item ? rowCount(parent) > 0 : source_ && source_->isItemExpandable(item);
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !source_) return {};
  return source_->objectValue(columns_.identifiers[index.column()], itemAt(index), role);
}

QVariant OutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Header(columns_, section, orientation, role);
}

}  // namespace appkit
