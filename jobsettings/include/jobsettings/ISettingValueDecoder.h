// The reading side of a setting value's coded form. Decoders never raise for
// a missing key, a wrong type or an unreadable item: they answer a
// SettingValueCodeResult and leave the output untouched unless it is 0.
#ifndef JOBSETTINGS_ISETTINGVALUEDECODER_H
#define JOBSETTINGS_ISETTINGVALUEDECODER_H

#include <jobsettings/SettingValueCodeResult.h>
#include <trvutils/TRVExport.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AQVString;
class ABuffer;

class TRV_EXPORT ISettingValueDecoder {
public:
    virtual bool ContainsKey(AQVString const& key) const = 0;
    virtual int DecodeBool(AQVString const& key, bool& value) const = 0;
    virtual int DecodeBool(bool& value) const = 0;
    virtual int DecodeInteger(AQVString const& key, int& value) const = 0;
    virtual int DecodeInteger(int& value) const = 0;
    virtual int DecodeDouble(AQVString const& key, double& value) const = 0;
    virtual int DecodeDouble(double& value) const = 0;
    virtual int DecodeString(AQVString const& key, AQVString& value) const = 0;
    virtual int DecodeString(AQVString& value) const = 0;
    virtual int DecodeData(AQVString const& key, ABuffer& value) const = 0;
    virtual int DecodeData(ABuffer& value) const = 0;
    virtual int DecodeStringList(AQVString const& key, std::vector<AQVString>& value) const = 0;
    virtual int DecodeStringList(std::vector<AQVString>& value) const = 0;
    virtual int DecodeIntegerList(AQVString const& key, std::vector<int>& value) const = 0;
    virtual int DecodeIntegerList(std::vector<int>& value) const = 0;
    virtual int DecodeDoubleList(AQVString const& key, std::vector<double>& value) const = 0;
    virtual int DecodeDoubleList(std::vector<double>& value) const = 0;
    // A URL or path text; a decoder over the printer database expands its
    // variables in it.
    virtual int DecodeURLText(AQVString const& key, AQVString& value) const = 0;
    virtual int DecodeURLText(AQVString& value) const = 0;
    virtual ~ISettingValueDecoder();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
