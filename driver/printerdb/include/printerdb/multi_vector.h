// An n-dimensional array (at most nine dimensions) stored flat, the first
// index varying fastest, with an odometer iterator over all indices.
#ifndef PRINTERDB_MULTI_VECTOR_H
#define PRINTERDB_MULTI_VECTOR_H

#include <trvutils/AQVException.h>

#include <cstddef>
#include <utility>
#include <vector>

// Keeps the cells of a table with up to nine dimensions in one flat vector and reaches them
// through index lists. A call to resize sets the extents and has to come before any cell access;
// GetCellIdx then turns an index into a flat position for both forms of GetCell, which the
// iterator uses too. An iterator holds a plain pointer to its container and measures itself
// against the current extents, so it must neither outlive the container nor be kept across a
// resize.
template <class T>
class multi_vector {
public:
    static constexpr std::size_t kMaxDimensions = 9;
    static constexpr std::size_t kNotGiven = static_cast<std::size_t>(-1);

    class iterator {
    public:
        iterator(multi_vector* vector, std::vector<std::size_t> index) : fVector(vector), fIndex(std::move(index)) {}

        std::vector<std::size_t> const& GetIndex() const { return fIndex; }
        T& operator*() const { return fVector->GetCell(fIndex); }
        T* operator->() const { return &fVector->GetCell(fIndex); }

        iterator& operator++()
        {
            std::vector<std::size_t> const& dims = fVector->fDims;
            if (fIndex == dims)
                return *this;
            // Counts with carry: for extents {2, 3} the order is {0,0}, {1,0}, {0,1}, {1,1},
            // {0,2}, {1,2}. The next step resets both digits to 0, runs out of the loop and puts
            // the extents in as the end index.
            for (std::size_t i = 0; i < dims.size(); ++i) {
                if (++fIndex[i] < dims[i])
                    return *this;
                fIndex[i] = 0;
            }
            fIndex = dims;  // wrapped around: the end
            return *this;
        }

        friend bool operator==(iterator const& a, iterator const& b)
        {
            return a.fVector == b.fVector && a.fIndex == b.fIndex;
        }

    private:
        multi_vector* fVector;
        std::vector<std::size_t> fIndex;
    };

    void resize(std::vector<std::size_t> const& dims)
    {
        if (dims.size() > kMaxDimensions)
            throw trvutils::AQVBadParameterException("Too many dimensions in multi_vector::resize");
        std::size_t count = 1;
        for (std::size_t d : dims)
            count *= d;
        fDims = dims;
        // Cells that survive keep their flat position, not their index: going from {2, 3} to {3,
        // 2}, the value at {0, 1}, position 2, is then found at {2, 0}.
        fCells.resize(count);
    }

    std::size_t GetCellIdx(std::vector<std::size_t> const& index) const
    {
        if (index.size() != fDims.size())
            throw trvutils::AQVBadParameterException("Wrong number of dimensions in multi_vector::GetCellIdx");
        std::size_t flat = 0;
        std::size_t stride = 1;
        // With extents {2, 3} the strides are 1 and 2, so {1, 2} gives 1*1 + 2*2 = 5, the last of
        // six cells.
        for (std::size_t i = 0; i < index.size(); ++i) {
            flat += index[i] * stride;
            stride *= fDims[i];
        }
        if (flat >= fCells.size())
            throw trvutils::AQVBadParameterException("Index out of bounds in multi_vector::GetCellIdx");
        return flat;
    }

    T& GetCell(std::vector<std::size_t> const& index) { return fCells[GetCellIdx(index)]; }
    T const& GetCell(std::vector<std::size_t> const& index) const { return fCells[GetCellIdx(index)]; }

    // The given indices in order, as many as there are dimensions.
    std::vector<std::size_t> MakeIndex(std::size_t i0 = kNotGiven, std::size_t i1 = kNotGiven,
                                       std::size_t i2 = kNotGiven, std::size_t i3 = kNotGiven,
                                       std::size_t i4 = kNotGiven, std::size_t i5 = kNotGiven,
                                       std::size_t i6 = kNotGiven, std::size_t i7 = kNotGiven,
                                       std::size_t i8 = kNotGiven) const
    {
        std::size_t const given[kMaxDimensions] = {i0, i1, i2, i3, i4, i5, i6, i7, i8};
        std::vector<std::size_t> index;
        for (std::size_t i : given) {
            // begin() passes nine zeros and relies on this cut to get one zero for each real
            // dimension.
            if (index.size() >= fDims.size() || i == kNotGiven)
                break;
            index.push_back(i);
        }
        return index;
    }

    iterator begin() { return iterator(this, MakeIndex(0, 0, 0, 0, 0, 0, 0, 0, 0)); }
    iterator end() { return iterator(this, fDims); }

    std::vector<std::size_t> const& GetDims() const { return fDims; }
    std::size_t GetCellCount() const { return fCells.size(); }

private:
    std::vector<T> fCells;
    std::vector<std::size_t> fDims;
};

#endif
