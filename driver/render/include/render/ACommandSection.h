// ACommandSection: one piece of command bytes on its way from a renderer to
// the command sender. Sections are shared between a list and its copies and
// are never written after they are made, so the sender's thread may read
// them while the renderer drops its own copy.
#ifndef RENDER_ACOMMANDSECTION_H
#define RENDER_ACOMMANDSECTION_H

#include <trvutils/ABuffer.h>

#include <cstdint>
#include <cstring>

class ACommandSection {
public:
    virtual ~ACommandSection() = default;
    virtual std::uint64_t GetSize() const = 0;
    virtual unsigned char const* GetData() const = 0;
};

// Shares the storage of the buffer it was made from; the storage lives as
// long as the section.
class ACommandSectionOwning : public ACommandSection {
public:
    explicit ACommandSectionOwning(trvutils::ABuffer const& bytes) : bytes_(bytes) {}
    std::uint64_t GetSize() const override { return bytes_.size(); }
    unsigned char const* GetData() const override { return bytes_.data(); }

private:
    trvutils::ABuffer const bytes_;
};

// A copy of a few bytes (a row's byte count), held in the section itself:
// one allocation, not two.
class ACommandSectionSmall : public ACommandSection {
public:
    static constexpr std::uint64_t kCapacity = 24;
    // At most kCapacity bytes.
    ACommandSectionSmall(void const* data, std::uint64_t length) : length_(length)
    {
        std::memcpy(bytes_, data, static_cast<std::size_t>(length));
    }
    std::uint64_t GetSize() const override { return length_; }
    unsigned char const* GetData() const override { return bytes_; }

private:
    unsigned char bytes_[kCapacity];
    std::uint64_t const length_;
};

// Points at bytes the caller keeps alive until every list holding the
// section is gone (the sender's queue included).
class ACommandSectionNonOwning : public ACommandSection {
public:
    ACommandSectionNonOwning(void const* data, std::uint64_t length)
        : data_(static_cast<unsigned char const*>(data)), length_(length)
    {
    }
    std::uint64_t GetSize() const override { return length_; }
    unsigned char const* GetData() const override { return data_; }

private:
    unsigned char const* const data_;
    std::uint64_t const length_;
};

#endif
