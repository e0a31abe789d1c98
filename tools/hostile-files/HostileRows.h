// A row of the hostile-files table and the tables the sources add.
#ifndef HOSTILE_FILES_HOSTILEROWS_H
#define HOSTILE_FILES_HOSTILEROWS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct Row {
    const char* name;
    const char* tool;
    std::vector<std::string> args;  // "{}" is the crafted file
    std::string file;               // below the run's folder; empty: no file is made
    std::function<std::string()> make;
    int status;                         // the exit status expected
    const char* fragment;               // expected in the output or the messages
    std::vector<std::string> env = {};  // NAME=VALUE set for the run; "{}" is the crafted file
};

// A source's table of rows, added to the program's while the program starts:
//   const RowTable myRows(MyRows);
class RowTable {
public:
    explicit RowTable(std::vector<Row> (*rows)()) { Tables().push_back(rows); }
    static std::vector<Row> All()
    {
        std::vector<Row> all;
        for (auto rows : Tables())
            for (Row& row : rows())
                all.push_back(std::move(row));
        return all;
    }

private:
    static std::vector<std::vector<Row> (*)()>& Tables()
    {
        static std::vector<std::vector<Row> (*)()> tables;
        return tables;
    }
};

inline std::string Repeat(const std::string& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t k = 0; k < n; ++k)
        out += s;
    return out;
}

#endif
