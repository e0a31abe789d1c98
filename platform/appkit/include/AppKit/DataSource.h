// Tables and outlines over data sources: the application answers rows (or
// an item's children) and each column's value by column identifier; the
// models here give them to Qt's item views (QTableView, QTreeView). Outline
// items are the data source's own pointers (null is the root); reloadData
// forgets them.
#ifndef TRV_APPKIT_DATASOURCE_H
#define TRV_APPKIT_DATASOURCE_H

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <utility>

namespace appkit {

class NSTableViewDataSource {
 public:
  virtual ~NSTableViewDataSource() = default;
  virtual int numberOfRows() const = 0;
  // The value of a cell for a role (Qt::DisplayRole the text, also
  // Qt::DecorationRole, Qt::ToolTipRole, Qt::CheckStateRole...).
  virtual QVariant objectValue(const QString& column, int row, int role) const = 0;
  // An edited value; false refuses it.
  virtual bool setObjectValue(const QVariant&, const QString& /*column*/, int /*row*/) { return false; }
  virtual bool isEditable(const QString& /*column*/, int /*row*/) const { return false; }
};

class NSOutlineViewDataSource {
 public:
  virtual ~NSOutlineViewDataSource() = default;
  virtual int numberOfChildren(void* item) const = 0;
  virtual void* child(int index, void* item) const = 0;
  virtual bool isItemExpandable(void* item) const = 0;
  virtual QVariant objectValue(const QString& column, void* item, int role) const = 0;
};

// Columns: identifiers, with titles as the header.
struct TableColumns {
  QStringList identifiers;
  QStringList titles;
};

class TableModel : public QAbstractTableModel {
 public:
  TableModel(NSTableViewDataSource* source, TableColumns columns, QObject* parent = nullptr);
  void reloadData();
  const QString& columnIdentifier(int column) const { return columns_.identifiers[column]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  NSTableViewDataSource* source_;
  TableColumns columns_;
};

class OutlineModel : public QAbstractItemModel {
 public:
  OutlineModel(NSOutlineViewDataSource* source, TableColumns columns, QObject* parent = nullptr);
  void reloadData();
  // The data source's item of an index (null for the root).
  static void* itemAt(const QModelIndex& index) { return index.internalPointer(); }
  // The index of an item the view has been given (invalid otherwise).
  QModelIndex indexOfItem(void* item, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  NSOutlineViewDataSource* source_;
  TableColumns columns_;
  // Each item given out: its parent and row.
  mutable std::map<void*, std::pair<void*, int>> places_;
};

}  // namespace appkit

#endif
