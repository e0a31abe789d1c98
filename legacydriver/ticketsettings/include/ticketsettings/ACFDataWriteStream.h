// A stream that appends bytes to a mutable data object: the caller's, or
// one of its own made when it opens. The bytes live in the buffer until the
// stream closes; a caller that needs them afterwards passes its own buffer.
#ifndef TICKETSETTINGS_ACFDATAWRITESTREAM_H
#define TICKETSETTINGS_ACFDATAWRITESTREAM_H

#include <ticketsettings/ACreatable.h>
#include <ticketsettings/IStream.h>

namespace classic {

class ACFDataWriteStream final : public ACreatable<IStream> {
public:
    // A null buffer is allowed: the stream makes one when it opens.
    static ACFDataWriteStream* Create(CFMutableDataRef buffer);
    static ACFDataWriteStream* CreateOpened(CFMutableDataRef buffer);

    void Open();
    void OpenWithBuffer(CFMutableDataRef buffer);
    void AllocateBuffer();
    // Not retained.
    CFMutableDataRef GetBuffer() const { return buffer_; }

    void Close() override;
    CFDataRef Read(std::uint32_t count) override;
    CFDataRef ReadAll() override;
    CFDataRef ReadToEnd() override;
    bool IsAtEnd() const override { return true; }
    bool IsReadable() const override { return false; }
    void WriteData(CFDataRef data) override;
    CFIndex Write(CFDataRef data) override;
    bool IsWritable() const override { return opened_; }
    void Flush() override {}

private:
    ACFDataWriteStream() = default;
    ~ACFDataWriteStream() override;
    void Final() override { Close(); }

    bool opened_ = false;
    CFMutableDataRef buffer_ = nullptr;
};

}  // namespace classic

#endif
