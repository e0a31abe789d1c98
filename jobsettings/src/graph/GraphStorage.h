// What both concrete graphs keep of their elements: maps from index to
// element, and an index from (source, target) vertex pairs to edge indices.
#ifndef JOBSETTINGS_SRC_GRAPHSTORAGE_H
#define JOBSETTINGS_SRC_GRAPHSTORAGE_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Swaps source and target of every pair, as reversing every edge does.
template <class Vertex>
void ReverseEveryPair(std::map<std::pair<Vertex, Vertex>, std::uint64_t>& pairs)
{
    std::map<std::pair<Vertex, Vertex>, std::uint64_t> swapped;
    for (auto const& [pair, index] : pairs) {
        swapped.emplace(std::pair<Vertex, Vertex>{pair.second, pair.first}, index);
    }
    pairs.swap(swapped);
}

// The addresses of the elements of a map from index to element, in index
// order.
template <class Element, class Map>
std::vector<Element*> AddressesOf(Map& elements)
{
    std::vector<Element*> addresses;
    addresses.reserve(elements.size());
    for (auto& [index, element] : elements) {
        addresses.push_back(&element);
    }
    return addresses;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
