/*
 * Gathers command bytes as a list of shared sections with a running byte total, for a consumer
 * that either copies the whole out at once or walks it section by section. Null or empty input to
 * the appending methods that take bytes adds no section.
 */
#include <render/ACommandSectionList.h>

#include <boost/make_shared.hpp>

#include <cstring>

void ACommandSectionList::AppendSection(boost::shared_ptr<ACommandSection> section)
{
    // The size is read before the move, which leaves the pointer null.
    totalBytes_ += section->GetSize();
    sections_.push_back(std::move(section));
}

void ACommandSectionList::Append(trvutils::ABuffer const& bytes)
{
    if (bytes.size() != 0)
        AppendSection(boost::make_shared<ACommandSectionOwning>(bytes));
}

void ACommandSectionList::AppendBytes(void const* data, std::uint64_t length)
{
    if (data == nullptr || length == 0)
        return;
    // Up to kCapacity bytes go into a small section; longer input is first copied into an ABuffer.
    if (length <= ACommandSectionSmall::kCapacity)
        AppendSection(boost::make_shared<ACommandSectionSmall>(data, length));
    else
        Append(trvutils::ABuffer(data, length));
}

void ACommandSectionList::AppendNonOwning(void const* data, std::uint64_t length)
{
    if (data != nullptr && length != 0)
        AppendSection(boost::make_shared<ACommandSectionNonOwning>(data, length));
}

void ACommandSectionList::CopyTo(void* destination) const
{
    auto out = static_cast<unsigned char*>(destination);
    for (auto const& section : sections_) {
        std::uint64_t const size = section->GetSize();
        if (size != 0) {
            std::memcpy(out, section->GetData(), size);
            out += size;
        }
    }
}

void ACommandSectionList::Clear()
{
    sections_.clear();
    totalBytes_ = 0;
    cursor_ = 0;
}

// The cursor outlives the call, so a second walk over the same list has to rewind first.
bool ACommandSectionList::NextSection(unsigned char const*& data, std::uint64_t& size)
{
    if (cursor_ >= sections_.size() || sections_[cursor_]->GetSize() == 0)
        return false;
    data = sections_[cursor_]->GetData();
    size = sections_[cursor_]->GetSize();
    ++cursor_;
    return true;
}
