/*
 * Makes lists of one item and describes lists as text, where an empty list gives an empty text
 * rather than a pair of brackets.
 */
#include <commandfilter/ADMItemsList.h>

#include <commandfilter/ADMEvaluationItems.h>

ADMItemsList ADMItemsList::listWithItem(const ADMEvaluationItemBase* item) {
  ADMItemsList list;
  list.appendItem(item);
  return list;
}

std::string ADMItemsList::description() const {
  if (list_.empty()) return "";
  std::string out = "(";
  for (size_t i = 0; i < list_.size(); ++i) {
    if (i) out += ", ";
    if (list_[i])
      list_[i]->appendDescription(out);
    else
      out += "null";
  }
  return out + ")";
}
