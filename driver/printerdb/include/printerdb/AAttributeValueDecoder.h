// Reads a setting value's attributes from one node of the printer-description
// database: keys are blank-separated paths below the node, links followed.
#ifndef PRINTERDB_AATTRIBUTEVALUEDECODER_H
#define PRINTERDB_AATTRIBUTEVALUEDECODER_H

#include <jobsettings/ISettingValueDecoder.h>

#include <trvutils/ABuffer.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <vector>

// Adapts one database node to the setting-value decoder interface, so code that reads values needs
// no knowledge of the tree. Each decode comes in two forms, one taking a key and one without.
// Results leave through the reference parameter, apart from the int answer.
class AAttribute;

class AAttributeValueDecoder : public trvutils::ISettingValueDecoder {
public:
    // `node` is borrowed; `ordinal` answers the key "ordinal".
    AAttributeValueDecoder(AAttribute* node, std::int32_t ordinal) : node_(node), ordinal_(ordinal) {}
    ~AAttributeValueDecoder() override;
    // Declaring the copy operations also suppresses the implicit moves, so a decoder stays where
    // it was built.
    AAttributeValueDecoder(AAttributeValueDecoder const&) = delete;
    AAttributeValueDecoder& operator=(AAttributeValueDecoder const&) = delete;

    using AQVString = trvutils::AQVString;
    using ABuffer = trvutils::ABuffer;

    bool ContainsKey(AQVString const& key) const override;
    int DecodeBool(AQVString const& key, bool& value) const override;
    int DecodeBool(bool& value) const override;
    // The database keeps integers in 64 bits, so a number beyond the range of int cannot pass
    // through here unchanged.
    int DecodeInteger(AQVString const& key, int& value) const override;
    int DecodeInteger(int& value) const override;
    int DecodeDouble(AQVString const& key, double& value) const override;
    int DecodeDouble(double& value) const override;
    int DecodeString(AQVString const& key, AQVString& value) const override;
    int DecodeString(AQVString& value) const override;
    int DecodeData(AQVString const& key, ABuffer& value) const override;
    int DecodeData(ABuffer& value) const override;
    int DecodeStringList(AQVString const& key, std::vector<AQVString>& value) const override;
    int DecodeStringList(std::vector<AQVString>& value) const override;
    int DecodeIntegerList(AQVString const& key, std::vector<int>& value) const override;
    int DecodeIntegerList(std::vector<int>& value) const override;
    int DecodeDoubleList(AQVString const& key, std::vector<double>& value) const override;
    int DecodeDoubleList(std::vector<double>& value) const override;
    int DecodeURLText(AQVString const& key, AQVString& value) const override;
    int DecodeURLText(AQVString& value) const override;

private:
    // Must outlive the decoder. It is not const because the node's lookups are non-const:
    // following a link may resolve it and update the node, even from these const methods.
    AAttribute* node_;
    std::int32_t ordinal_;
};

#endif
