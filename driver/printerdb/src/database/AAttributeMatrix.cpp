// Matrix nodes: cells named by one value per axis joined with ".", where the
// piece "_ANY_" matches every value of its axis.
#include <printerdb/AAttribute.h>

#include <trvutils/AQVException.h>

#include <string>

using trvutils::AQVString;

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialized.
AQVString const& Wildcard()
{
    static AQVString const wildcard("_ANY_");
    return wildcard;
}

std::vector<AQVString> Split(AQVString const& text, unsigned short delimiter)
{
    std::vector<AQVString> pieces;
    text.ParseDelimitedString(delimiter, pieces);
    return pieces;
}

}  // namespace

// Orders keys piece by piece from the first axis. When one key is the start of the other, the
// shorter comes first, so keys of different lengths stay distinct in the map.
bool MatrixKeyLess::operator()(std::vector<AQVString> const& a, std::vector<AQVString> const& b) const
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        CFComparisonResult order = a[i].Compare(b[i]);
        if (order != kCFCompareEqualTo)
            return order == kCFCompareLessThan;
    }
    return a.size() < b.size();
}

// The type is read through links, so a node that inherits its MATRIX type passes.
void AAttribute::RequireMatrix(char const* method)
{
    if (GetType(true) != AAttribVal::kTypeMatrix) {
        std::string message = std::string("Bad type in AAttribute::") + method + " (attribute at \"" +
            GetPath().GetPath().GetUTF8String() + "\" doesn't have MATRIX type)";
        throw trvutils::AQVNotReadyException(message.c_str());
    }
}

AttribMatrix AAttribute::GetMatrixElements()
{
    RequireMatrix("GetMatrixElements");
    AttribMatrix cells;
    unsigned long count = GetNumChildren(true);
    for (unsigned long i = 0; i < count; ++i) {
        AAttribute* cell = GetIndexedChild(i, true);
        if (cell == nullptr || !cell->IsAvailable())
            continue;
        std::vector<AQVString> key = Split(cell->GetName(), '.');
        // A wildcard becomes an empty piece in the key: a cell named "A4._ANY_" is stored under
        // "A4" and "".
        for (AQVString& piece : key) {
            if (piece == Wildcard())
                piece.Clear();
        }
        cells[key] = cell;  // a later cell of the same key replaces an earlier one
    }
    return cells;
}

AAttribute* AAttribute::GetMatrixCell(std::vector<AQVString> const& values)
{
    RequireMatrix("GetMatrixCell");
    unsigned long count = GetNumChildren(true);
    AAttribute* best = nullptr;
    if (count > 0) {
        // The number of axes comes from the name of the first child, whether or not it is
        // available. A matrix without children skips this check and ends in the not-found error.
        AAttribute* first = GetIndexedChild(0, true);
        std::size_t axes = first == nullptr ? 0 : Split(first->GetName(), '.').size();
        if (values.size() != axes)
            throw trvutils::AQVBadParameterException("Wrong number of values passed to AAttribute::GetMatrixCell");
        std::size_t bestScore = 0;
        std::size_t k = values.size();
        for (unsigned long i = 0; i < count; ++i) {
            AAttribute* cell = GetIndexedChild(i, true);
            if (cell == nullptr || !cell->IsAvailable())
                continue;
            std::vector<AQVString> pieces = Split(cell->GetName(), '.');
            // A cell with too few pieces cannot match. Pieces beyond the number of values are not
            // compared.
            if (pieces.size() < k)
                continue;
            std::size_t score = 0;
            bool matches = true;
            for (std::size_t axis = 0; axis < k && matches; ++axis) {
                // A wildcard costs more the earlier its axis: with three axes the costs are 3, 2
                // and 1, and an exact cell scores 0. For A, B, C, the cell "A.B._ANY_" scores 1
                // and beats "_ANY_.B.C", which scores 3.
                if (pieces[axis] == Wildcard())
                    score += k - axis;
                else
                    matches = pieces[axis] == values[axis];
            }
            // The lowest score wins. On a tie the earlier index stays, so an own cell is preferred
            // to an inherited one: "_ANY_.B.C" and "A._ANY_._ANY_" both score 3.
            if (matches && (best == nullptr || score < bestScore)) {
                best = cell;
                bestScore = score;
            }
        }
    }
    if (best == nullptr) {
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i)
            joined += (i ? "." : "") + std::string(values[i].GetUTF8String());
        std::string message = "Matrix cell \"" + joined +
            "\" not found in AAttribute::GetMatrixCell under attribute \")" + GetPath().GetPath().GetUTF8String() +
            "\".";
        throw trvutils::AQVNotFoundException(message.c_str());
    }
    return best;
}

std::vector<AQVString> AAttribute::GetMatrixAxes()
{
    RequireMatrix("GetMatrixElements");
    std::vector<AQVString> axes;
    // Looked up through links as well. A missing or empty attribute gives an empty list instead of
    // an error.
    AQVString text = GetXMLAttribute(AQVString("Axes"), nullptr, true);
    if (text.IsEmpty())
        return axes;
    axes = Split(text, ',');
    // Allows blanks around the commas: "Size, Tray" gives "Size" and "Tray".
    for (AQVString& axis : axes)
        axis.TrimWhitespace();
    return axes;
}
