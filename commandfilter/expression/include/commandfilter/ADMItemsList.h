// A flat list of items: what the list operator "," gives and what a
// procedure receives as its arguments. The list does not own its items; they
// belong to the compiled tree, which outlives every evaluation of it.
#ifndef TRV_COMMANDFILTER_ADMITEMSLIST_H
#define TRV_COMMANDFILTER_ADMITEMSLIST_H

#include <string>
#include <vector>

class ADMEvaluationItemBase;

class ADMItemsList {
 public:
  // A null element stands for a missing value (the null marker).
  static ADMItemsList listWithItem(const ADMEvaluationItemBase* item);

  void appendItem(const ADMEvaluationItemBase* item) { list_.push_back(item); }
  // Takes over the elements of `other`, in order.
  void appendItems(const ADMItemsList& other) { list_.insert(list_.end(), other.list_.begin(), other.list_.end()); }
  const std::vector<const ADMEvaluationItemBase*>& items() const { return list_; }
  // The elements' descriptions, comma separated in brackets; "" when empty.
  std::string description() const;

 private:
  std::vector<const ADMEvaluationItemBase*> list_;
};

#endif
