// A stream that hands out the bytes of a data object from a read position
// onwards. Made closed, with one reference; opened over its data.
#ifndef TICKETSETTINGS_ACFDATAREADSTREAM_H
#define TICKETSETTINGS_ACFDATAREADSTREAM_H

#include <ticketsettings/ACreatable.h>
#include <ticketsettings/IStream.h>

namespace classic {

class ACFDataReadStream final : public ACreatable<IStream> {
public:
    // Null data raises AQVBadParameterException.
    static ACFDataReadStream* Create(CFDataRef data);
    static ACFDataReadStream* CreateOpened(CFDataRef data);

    void Open();
    void OpenWithData(CFDataRef data);
    // Not retained.
    CFDataRef GetData() const { return data_; }

    void Close() override;
    CFDataRef Read(std::uint32_t count) override;
    CFDataRef ReadAll() override;
    CFDataRef ReadToEnd() override;
    bool IsAtEnd() const override;
    bool IsReadable() const override;
    void WriteData(CFDataRef data) override;
    CFIndex Write(CFDataRef data) override;
    bool IsWritable() const override { return false; }
    void Flush() override {}

private:
    ACFDataReadStream() = default;
    ~ACFDataReadStream() override;
    void Final() override { Close(); }

    bool opened_ = false;
    CFIndex position_ = 0;
    CFDataRef data_ = nullptr;
};

}  // namespace classic

#endif
