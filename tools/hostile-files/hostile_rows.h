// A row of the hostile-file table: a tool, its arguments ("{}" stands for
// the crafted file), the file's name and maker, the exit status and a
// fragment expected in what the tool printed.
#ifndef HOSTILE_FILES_HOSTILE_ROWS_H
#define HOSTILE_FILES_HOSTILE_ROWS_H

#include <functional>
#include <string>
#include <vector>

struct Row {
  const char* name;
  const char* tool;
  std::vector<std::string> args;  // "{}" is the crafted file
  std::string file;  // below the run's folder
  std::function<std::string()> make;
  int status;            // the exit status expected
  const char* fragment;  // expected in the output or the messages
};

// Inputs whose size is within every limit and whose cost once grew faster
// than their size: pages, descriptions and PPDs that must be read, or
// refused, in time proportional to what they hold.
std::vector<Row> WorkBoundRows();

#endif
