// The writing side of a setting value's coded form: typed attributes under
// text keys, or the coder's own value for media where the object itself
// carries one. Every operation answers a SettingValueCodeResult.
#ifndef JOBSETTINGS_ISETTINGVALUECODER_H
#define JOBSETTINGS_ISETTINGVALUECODER_H

#include <jobsettings/SettingValueCodeResult.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AQVString;
class ABuffer;

class TRV_EXPORT ISettingValueCoder {
public:
    virtual int EncodeBool(AQVString const& key, bool value) = 0;
    virtual int EncodeBool(bool value) = 0;
    virtual int EncodeInteger(AQVString const& key, int value) = 0;
    virtual int EncodeInteger(int value) = 0;
    virtual int EncodeDouble(AQVString const& key, double value) = 0;
    virtual int EncodeDouble(double value) = 0;
    virtual int EncodeString(AQVString const& key, AQVString const& value) = 0;
    virtual int EncodeString(AQVString const& value) = 0;
    virtual int EncodeData(AQVString const& key, ABuffer const& value) = 0;
    virtual int EncodeData(ABuffer const& value) = 0;
    virtual int EncodeStringList(AQVString const& key, std::vector<AQVString> const& value) = 0;
    virtual int EncodeStringList(std::vector<AQVString> const& value) = 0;
    virtual int EncodeIntegerList(AQVString const& key, std::vector<int> const& value) = 0;
    virtual int EncodeIntegerList(std::vector<int> const& value) = 0;
    virtual int EncodeDoubleList(AQVString const& key, std::vector<double> const& value) = 0;
    virtual int EncodeDoubleList(std::vector<double> const& value) = 0;
    // A URL or path text.
    virtual int EncodeURLText(AQVString const& key, AQVString const& value) = 0;
    virtual int EncodeURLText(AQVString const& value) = 0;
    virtual ~ISettingValueCoder();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
