// The settings container the older driver reads a job's settings from: a
// fixed table gives each of 45 setting code names two conversions, tried in
// turn until one yields a value. Most first ask the settings container over
// the print-settings ticket and then read one ticket item as the code string
// or number of a valid value; the paper sizes read "media" first (a valid
// paper or a custom size), and orientation, two-sided printing, cut media
// and on/off flags have readers of their own. A setting outside the table
// gets nothing. The container only reads, and must not outlive the ticket.
#ifndef TICKETSETTINGS_ATESSIKSETTINGSCONTAINER_H
#define TICKETSETTINGS_ATESSIKSETTINGSCONTAINER_H

#include <legacyutility/ASetting.h>
#include <legacyutility/ATamselTicketUnique.h>
#include <ticketsettings/AForwardingSettingsContainer.h>
#include <ticketsettings/ATicketSettingsContainer.h>

#include <jobsettings/ISettingsContainer.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace classic {

class ATessikSettingsContainer final : public AForwardingSettingsContainer {
public:
    using Conversion = std::function<bool(ASetting const&, ASettingValue&)>;

    explicit ATessikSettingsContainer(ATamselTicketUnique& jobTicket);
    ATessikSettingsContainer(ATessikSettingsContainer const&) = delete;
    ATessikSettingsContainer& operator=(ATessikSettingsContainer const&) = delete;
    ~ATessikSettingsContainer() override;

    // The setting's value through its conversions: the value passed in
    // comes back unchanged when the code name has none or none yields.
    void GetValue(ASetting const& setting, ASettingValue& value) const;
    // Appends a copy of the conversion to the code name's list.
    void AddConversion(AQVString const& codeName, Conversion const& conversion);
    ATamselTicketUnique const& PrintSettingsTicket() const;

    // The code names with conversions, in table order, and how many each has.
    std::vector<AQVString> GetCodeNames() const;
    std::size_t GetConversionCount(AQVString const& codeName) const;

    // Engine side: a setting's read goes through GetValue; everything else
    // goes to the container over the print-settings ticket.
    using AForwardingSettingsContainer::GetValue;
    trvutils::ISettingValue* GetSettingValue(trvutils::ISetting const& setting) const override;

    // Display text to code name in place: lower case, blanks to "-"; with
    // keepBooleanWords, any casing of "true" or "false" becomes "True" or
    // "False" and stays so.
    static void ToCodeName(AQVString& text, bool keepBooleanWords);
    static bool NormalizeBooleanWord(AQVString& text);

    // The conversions. Each answers whether it stored a value; the keyed
    // ones catch every failure and answer false with the value untouched.
    bool ReadFromTicketContainer(ASetting const& setting, ASettingValue& value) const;
    bool ReadTicketMedia(ASetting const& setting, ASettingValue& value) const;
    bool ReadCutMediaIsNone(ASetting const& setting, ASettingValue& value) const;
    bool ReadTicketFlagNotNone(ASetting const& setting, ASettingValue& value) const;
    bool ReadTicketNumberAfterFlag(ASetting const& setting, ASettingValue& value) const;
    bool ReadPageFormatOrientation(ASetting const& setting, ASettingValue& value) const;
    bool ReadTrueFlag(ASetting const& setting, ASettingValue& value) const;
    bool ReadPrintSettingsOrientation(ASetting const& setting, ASettingValue& value) const;
    bool ReadDuplexKind(ASetting const& setting, ASettingValue& value) const;
    bool ReadDuplexMode(ASetting const& setting, ASettingValue& value) const;
    bool ReadBindingType(ASetting const& setting, ASettingValue& value) const;
    bool ReadTicketCodeString(ASetting const& setting, AQVString const& key, ASettingValue& value) const;
    // T: OptimizationOptions, short, InkDensityLevel, int, unsigned short, long.
    template <class T>
    bool ReadTicketNumber(ASetting const& setting, AQVString const& key, ASettingValue& value) const;

    // The same operations under their other names.
    void ReadSettingValue(ASetting const& setting, ASettingValue& value) const { GetValue(setting, value); }
    void RegisterReader(AQVString const& codeName, Conversion const& reader) { AddConversion(codeName, reader); }
    ATamselTicketUnique const& GetPrintSettingsTicket() const { return PrintSettingsTicket(); }
    bool ReadPaperSize(ASetting const& setting, ASettingValue& value) const { return ReadTicketMedia(setting, value); }
    bool ReadNotNoneFlag(ASetting const& setting, ASettingValue& value) const
    {
        return ReadTicketFlagNotNone(setting, value);
    }
    bool ReadFlaggedNumber(ASetting const& setting, ASettingValue& value) const
    {
        return ReadTicketNumberAfterFlag(setting, value);
    }
    bool ReadValidValueByCodeString(ASetting const& setting, AQVString const& key, ASettingValue& value) const
    {
        return ReadTicketCodeString(setting, key, value);
    }
    template <class T>
    bool ReadValidValueByNumber(ASetting const& setting, AQVString const& key, ASettingValue& value) const
    {
        return ReadTicketNumber<T>(setting, key, value);
    }

    // The ticket key a setting's own item stands under: the main keyword of
    // its PPD option.
    static AQVString IndexKey(std::size_t position);

private:
    struct CodeNameOrder {
        bool operator()(AQVString const& a, AQVString const& b) const;
    };

    trvutils::ISettingsContainer& Target() const override;
    void RegisterConversions();
    // 1 portrait, 2 landscape, 3 reverse portrait, 4 reverse landscape.
    std::uint16_t GetPrintSettingsOrientation() const;
    // 1 one-sided, 2 two-sided long edge binding, 3 short edge binding.
    std::uint8_t GetDuplexKind() const;
    bool Text(AQVString const& key, AQVString& text) const;
    // The first of the setting's valid values that matches the ticket's text
    // under the key; false, with the value untouched, when none does or
    // anything fails (a throw from the match ends the walk).
    template <class Matches>
    bool ReadMatchingValue(ASetting const& setting, AQVString const& key, ASettingValue& value, Matches matches) const;

    std::map<AQVString, std::vector<Conversion>, CodeNameOrder> table_;
    ATamselTicketUnique& jobTicket_;
    std::unique_ptr<ATamselTicketUnique> printSettings_;
    std::unique_ptr<ATicketSettingsContainer> ticketContainer_;
};

}  // namespace classic

#endif
