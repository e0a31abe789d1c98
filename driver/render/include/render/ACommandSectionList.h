// ACommandSectionList: the command bytes of one hand-over to the command
// sender, as a sequence of shared sections with a running byte count.
// Copying a list shares its sections; only AppendBytes copies bytes.
#ifndef RENDER_ACOMMANDSECTIONLIST_H
#define RENDER_ACOMMANDSECTIONLIST_H

#include <render/ACommandSection.h>

#include <trvutils/ABuffer.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class ACommandSectionList {
public:
    // Copies share the sections.
    ACommandSectionList() = default;

    // Shares the buffer's storage; an empty buffer is not appended.
    void Append(trvutils::ABuffer const& bytes);
    // Copies the bytes; nothing for null data or length 0.
    void AppendBytes(void const* data, std::uint64_t length);
    // Appends a section over bytes the caller keeps alive; nothing for null
    // data or length 0.
    void AppendNonOwning(void const* data, std::uint64_t length);
    // Writes every section's bytes, in order, to destination, which holds
    // at least GetTotalBytes() bytes.
    void CopyTo(void* destination) const;
    void Clear();

    // Puts the read position at the first section.
    void Rewind() { cursor_ = 0; }
    // The section at the read position, and moves past it; false (data and
    // size untouched) at the end or at an empty section.
    bool NextSection(unsigned char const*& data, std::uint64_t& size);

    std::uint64_t GetTotalBytes() const { return totalBytes_; }
    std::size_t GetSectionCount() const { return sections_.size(); }

private:
    void AppendSection(boost::shared_ptr<ACommandSection> section);

    std::vector<boost::shared_ptr<ACommandSection>> sections_;
    std::uint64_t totalBytes_ = 0;
    std::size_t cursor_ = 0;
};

#endif
