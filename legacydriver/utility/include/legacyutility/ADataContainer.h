// Containers of bytes that the older job-settings cache reads and writes: a
// file, and a gzip archive around another container.
#ifndef LEGACYUTILITY_ADATACONTAINER_H
#define LEGACYUTILITY_ADATACONTAINER_H

#include <legacyutility/ClassicTypes.h>

#include <trvutils/AUrl.h>

#include <CoreFoundation/CFData.h>

#include <cstddef>

namespace classic {

class ADataContainer {
public:
    virtual ~ADataContainer();
    // The whole content, owned by the caller; raises when it cannot be read.
    virtual CFDataRef CopyData() const = 0;
    virtual void WriteData(CFDataRef data) = 0;
};

// A file. Reads refuse files larger than kMaxDataContainerSize.
class AURLDataContainer : public ADataContainer {
public:
    explicit AURLDataContainer(trvutils::AUrl const& url) : url_(url) {}
    ~AURLDataContainer() override;
    CFDataRef CopyData() const override;
    void WriteData(CFDataRef data) override;
    trvutils::AUrl const& GetURL() const { return url_; }

private:
    trvutils::AUrl url_;
};

// Bytes in memory: empty, or the data it was made with; a write replaces them.
class AMemoryDataContainer : public ADataContainer {
public:
    explicit AMemoryDataContainer(CFDataRef data = nullptr);
    ~AMemoryDataContainer() override;
    // Null while the container holds nothing.
    CFDataRef CopyData() const override;
    void WriteData(CFDataRef data) override;

private:
    TRVCFOwner<CFDataRef> data_;
};

// Writes gzip-compressed data into the inner container (borrowed) and reads
// it back; an archive that is not gzip, is cut short or inflates beyond
// kMaxDataContainerSize raises AQVBadParameterException.
class AArchiveDataContainer : public ADataContainer {
public:
    explicit AArchiveDataContainer(ADataContainer& inner) : inner_(inner) {}
    ~AArchiveDataContainer() override;
    CFDataRef CopyData() const override;
    void WriteData(CFDataRef data) override;

private:
    ADataContainer& inner_;
};

inline constexpr std::size_t kMaxDataContainerSize = 64u << 20;

}  // namespace classic

#endif
