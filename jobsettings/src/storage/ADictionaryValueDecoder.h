// Reads a setting value's coded form from a dictionary (keyed forms only).
#ifndef JOBSETTINGS_ADICTIONARYVALUEDECODER_H
#define JOBSETTINGS_ADICTIONARYVALUEDECODER_H

#include <jobsettings/ISettingValueDecoder.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Declares the reading side of dictionary storage for setting values. The keyed overrides share
// the private DecodeItem, which handles the lookup and errors and leaves the type conversion to a
// callable. Results come back as codes, with the value passed out through a reference that is
// meaningful only when the code says done. The decoder changes neither itself nor the dictionary.
class ADictionary;

class TRV_EXPORT ADictionaryValueDecoder : public ISettingValueDecoder {
public:
    // The dictionary is not owned and must outlive the decoder.
    explicit ADictionaryValueDecoder(ADictionary const* dictionary);
    ~ADictionaryValueDecoder() override;

    // Returns false both for an absent key and when there is no dictionary, so the keyed decodes
    // then report "not present".
    bool ContainsKey(AQVString const& key) const override;
    int DecodeBool(AQVString const& key, bool& value) const override;
    // Like the other overloads without a key, this returns the wrong-type code and does not touch
    // its argument.
    int DecodeBool(bool& value) const override;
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
    // The template's body is in the .cpp file, so it can be instantiated only there. Convert
    // receives the raw CF item and must return an int result code.
    template <class Convert>
    int DecodeItem(AQVString const& key, Convert convert) const;

    ADictionary const* dictionary_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
