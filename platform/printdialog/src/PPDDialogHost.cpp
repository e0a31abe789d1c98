#include "PrintDialog/PPDDialogHost.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace printdialog {

namespace {

// The marks of a PPD, custom values included, to put back after a refusal.
struct Marks {
  struct Mark {
    std::string keyword;
    std::string choice;  // empty: nothing marked
  };
  struct Value {
    ppd_cparam_t* parameter;
    ppd_cpvalue_t value;
    std::string text;  // the value's text for the text types
  };
  std::vector<Mark> marks;
  std::vector<Value> values;
};

bool IsText(ppd_cptype_t type) {
  return type == PPD_CUSTOM_PASSCODE || type == PPD_CUSTOM_PASSWORD || type == PPD_CUSTOM_STRING;
}

Marks TakeMarks(ppd_file_t* ppd) {
  Marks marks;
  for (ppd_option_t* option = ppdFirstOption(ppd); option; option = ppdNextOption(ppd)) {
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option->keyword);
    marks.marks.push_back({option->keyword, marked ? marked->choice : ""});
  }
  for (auto* custom = static_cast<ppd_coption_t*>(cupsArrayFirst(ppd->coptions)); custom;
       custom = static_cast<ppd_coption_t*>(cupsArrayNext(ppd->coptions))) {
    for (auto* parameter = static_cast<ppd_cparam_t*>(cupsArrayFirst(custom->params)); parameter;
         parameter = static_cast<ppd_cparam_t*>(cupsArrayNext(custom->params))) {
      Marks::Value value{parameter, parameter->current, {}};
      if (IsText(parameter->type) && parameter->current.custom_string) value.text = parameter->current.custom_string;
      marks.values.push_back(std::move(value));
    }
  }
  return marks;
}

void PutBack(ppd_file_t* ppd, const Marks& marks) {
  for (const Marks::Mark& mark : marks.marks) {
    ppd_option_t* option = ppdFindOption(ppd, mark.keyword.c_str());
    if (!option) continue;
    // Unmark all, then mark the one held (by name: custom values below).
    for (int i = 0; i < option->num_choices; ++i)
      option->choices[i].marked = 0;
    ppd_choice_t* choice = mark.choice.empty() ? nullptr : ppdFindChoice(option, mark.choice.c_str());
    if (choice) ppdMarkOption(ppd, mark.keyword.c_str(), choice->choice);
  }
  for (const Marks::Value& value : marks.values) {
    if (IsText(value.parameter->type)) {
      // libcups owns the text of a text value; it is put back as text.
      free(value.parameter->current.custom_string);
      value.parameter->current.custom_string = value.text.empty() ? nullptr : strdup(value.text.c_str());
    } else {
      value.parameter->current = value.value;
    }
  }
}

}  // namespace

PPDDialogHost::PPDDialogHost(const std::string& ppdPath, const cups_dest_t* printer)
    : ppd_(ppdOpenFile(ppdPath.c_str())) {
  if (ppd_) ppdMarkDefaults(ppd_);
  if (printer) cupsCopyDest(const_cast<cups_dest_t*>(printer), 0, &printer_);
}

PPDDialogHost::~PPDDialogHost() {
  if (ppd_) ppdClose(ppd_);
  if (printer_) {
    // libcups lets go of a destination's options only when it has some,
    // while its copy allocates the array anyway.
    if (printer_->num_options == 0) {
      free(printer_->options);
      printer_->options = nullptr;
    }
    cupsFreeDests(1, printer_);
  }
}

bool PPDDialogHost::willChangePPDOptionKeyValue(const std::string& keyword, const std::string& choice) {
  if (!ppd_) return false;
  const Marks before = TakeMarks(ppd_);
  const int conflictsBefore = ppdConflicts(ppd_);
  ppdMarkOption(ppd_, keyword.c_str(), choice.c_str());
  if (ppdConflicts(ppd_) > conflictsBefore) {
    PutBack(ppd_, before);
    return false;
  }
  return true;
}

}  // namespace printdialog
