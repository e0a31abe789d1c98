// Writes a setting value's coded form into a dictionary (keyed forms only).
#ifndef JOBSETTINGS_ADICTIONARYVALUECODER_H
#define JOBSETTINGS_ADICTIONARYVALUECODER_H

#include "storage/ISettingValueCoder.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Declares the writing side of dictionary storage for setting values. Each value kind comes as a
// pair of overrides, one taking a key and one without, so the class fills the whole
// ISettingValueCoder interface although a dictionary can place a value only under a key. The coder
// keeps no data of its own beyond one borrowed pointer. ADictionaryValueDecoder mirrors the same
// kinds for reading.
class ADictionary;

class TRV_EXPORT ADictionaryValueCoder : public ISettingValueCoder {
public:
    // The dictionary is not owned and must outlive the coder; writing
    // through a coder without one raises AQVNotReadyException.
    explicit ADictionaryValueCoder(ADictionary* dictionary);
    ~ADictionaryValueCoder() override;

    int EncodeBool(AQVString const& key, bool value) override;
    int EncodeBool(bool value) override;
    int EncodeInteger(AQVString const& key, int value) override;
    int EncodeInteger(int value) override;
    int EncodeDouble(AQVString const& key, double value) override;
    int EncodeDouble(double value) override;
    int EncodeString(AQVString const& key, AQVString const& value) override;
    int EncodeString(AQVString const& value) override;
    int EncodeData(AQVString const& key, ABuffer const& value) override;
    int EncodeData(ABuffer const& value) override;
    int EncodeStringList(AQVString const& key, std::vector<AQVString> const& value) override;
    int EncodeStringList(std::vector<AQVString> const& value) override;
    int EncodeIntegerList(AQVString const& key, std::vector<int> const& value) override;
    int EncodeIntegerList(std::vector<int> const& value) override;
    int EncodeDoubleList(AQVString const& key, std::vector<double> const& value) override;
    int EncodeDoubleList(std::vector<double> const& value) override;
    // The URL arrives as text in an AQVString, so its signature matches EncodeString and no URL
    // object is involved.
    int EncodeURLText(AQVString const& key, AQVString const& value) override;
    int EncodeURLText(AQVString const& value) override;

private:
    // Const applies to the coder's pointer and not to the dictionary behind it, so a const method
    // can still hand out a dictionary that may be changed.
    ADictionary* Target() const;

    ADictionary* dictionary_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
