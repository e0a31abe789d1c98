// A row of the hostile-files table and the tables the sources add.
#ifndef HOSTILE_FILES_HOSTILEROWS_H
#define HOSTILE_FILES_HOSTILEROWS_H

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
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

// `s` n times, copied in doubling blocks: a few copies, however large n is.
inline std::string Repeat(const std::string& s, size_t n)
{
    const size_t total = s.size() * n;
    std::string out;
    out.reserve(total);
    if (total == 0)
        return out;
    out = s;
    while (out.size() < total)
        out.append(out, 0, std::min(out.size(), total - out.size()));
    return out;
}

// Appends texts and whole numbers to `out` in place. The makers write
// hundreds of thousands of pieces; a temporary string for each would cost
// an allocation apiece, which a sanitizer build makes the test's own
// largest cost.
template <class... Pieces>
void Append(std::string& out, const Pieces&... pieces)
{
    auto one = [&out](const auto& piece) {
        using Piece = std::decay_t<decltype(piece)>;
        if constexpr (std::is_integral_v<Piece> && !std::is_same_v<Piece, char>) {
            char digits[24];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, piece).ptr);
        } else {
            out.append(std::string_view(piece));
        }
    };
    (one(pieces), ...);
}

#endif
