// Vertices and edges of the graph library share this base: an index that is
// the element's identity in its graph, a user-data value of any type, and a
// search record that only the graph searches use.
#ifndef JOBSETTINGS_AGRAPHELEMENT_H
#define JOBSETTINGS_AGRAPHELEMENT_H

#include <trvutils/TRVExport.h>

#include <any>
#include <cstdint>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AGraphElement {
public:
    AGraphElement() = default;
    explicit AGraphElement(std::uint64_t index) : index_(index) {}
    AGraphElement(AGraphElement const& other) = default;
    AGraphElement& operator=(AGraphElement const& other) = default;

    virtual void SetData(std::any const& data);
    virtual std::any GetData() const;
    virtual ~AGraphElement();

    std::uint64_t GetIndex() const { return index_; }

    // The record a depth-first search keeps on the element.
    void SetSearchData(std::any const& data) { searchData_ = data; }
    std::any const& GetSearchData() const { return searchData_; }
    std::any& GetSearchData() { return searchData_; }

private:
    std::uint64_t index_ = 0;
    std::any data_;
    std::any searchData_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
