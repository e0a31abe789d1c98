// Job settings built by hand for the job queries: one setting per call, its
// only value both default and current, and the job-settings server over them.
#ifndef PRINTERINFO_TESTS_JOBMODEL_H
#define PRINTERINFO_TESTS_JOBMODEL_H

#include <printerdb/IJobSettingsServer.h>

#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <PrintCore/PMDefinitions.h>

#include <string>
#include <vector>

namespace printerinfo_test {

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

// Collects settings through chainable calls; Server() then wraps the result. Nothing here replaces
// a setting: a second call with the same code name adds another one, so give each setting once.
class JobModel {
public:
    JobModel() : job_(trv::IJobSettings::Create(), false) {}

    // A string setting ("QVPrintQuality", "QVPenConfig", "TRVColorMode", ...).
    JobModel& Text(char const* setting, char const* value)
    {
        // The same text serves as code name, user name and string value, so a query sees it
        // whichever of the three it reads.
        trv::ADictionary attributes = Named(value);
        attributes.SetData(trv::AQVString("StrValue"), trv::AQVString(value));
        return Add(setting, "AStringValue",
                   trv::SettingValueFactory::CreateWithAttributes(trv::AQVString("AStringValue"), attributes));
    }
    JobModel& Flag(char const* setting, bool value)
    {
        // Flag and Number set no CodeName, unlike the other kinds of value. The class name passed
        // to Add has to go with the factory call beside it.
        return Add(setting, "ABooleanValue", trv::SettingValueFactory::CreateBoolean(value));
    }
    JobModel& Number(char const* setting, long long value)
    {
        return Add(setting, "AIntegerValue", trv::SettingValueFactory::CreateInteger(value));
    }
    // "QVPaperType"; a custom type answers its original media name.
    JobModel& PaperType(char const* codeName, char const* deviceID, char const* original = nullptr)
    {
        // Without an original name neither custom attribute is set at all. With one, as in
        // PaperType("my-discs", "31", "glossy"), the type keeps its own code name and device ID
        // and also carries "glossy".
        trv::ADictionary attributes = Named(codeName);
        attributes.SetData(trv::AQVString("DeviceID"), trv::AQVString(deviceID));
        if (original != nullptr) {
            attributes.SetData(trv::AQVString("IsCustom"), true);
            attributes.SetData(trv::AQVString("OriginalMediaName"), trv::AQVString(original));
        }
        return Add("QVPaperType", "APaperType", trv::SettingValueFactory::CreatePaperTypeWithAttributes(attributes));
    }
    // A paper size setting whose paper and page are `page` (points, top,
    // left, bottom, right); the sizes named "custom" are the custom ones.
    JobModel& PaperSize(char const* setting, char const* codeName, PMRect page, bool fullBleed = false)
    {
        trv::ADictionary attributes = Named(codeName);
        // Both arrays must keep the same order, as the loop pairs them by index into names such as
        // "PaperRectTop" and "PageRectTop". A page of {0, 0, 108, 72} is 108 points high and 72
        // wide. Paper and page get equal edges, so there are no unprintable margins.
        double const edges[] = {page.top, page.left, page.bottom, page.right};
        char const* const sides[] = {"Top", "Left", "Bottom", "Right"};
        for (int i = 0; i < 4; ++i) {
            attributes.SetData(trv::AQVString((std::string("PaperRect") + sides[i]).c_str()), edges[i]);
            attributes.SetData(trv::AQVString((std::string("PageRect") + sides[i]).c_str()), edges[i]);
        }
        attributes.SetData(trv::AQVString("FullBleed"), fullBleed);
        return Add(setting, "APaperSize", trv::SettingValueFactory::CreatePaperSizeWithAttributes(attributes));
    }

    // A new server over the settings so far (count 1).
    ASharedObjectPtr<IJobSettingsServer> Server() const
    {
        // Tests often call this on a temporary JobModel that is gone by the next statement, so the
        // server has to remain usable after this object has let go of its job and values.
        return ASharedObjectPtr<IJobSettingsServer>(IJobSettingsServer::Create(job_.Get()), false);
    }

private:
    static trv::ADictionary Named(char const* codeName)
    {
        trv::ADictionary attributes;
        attributes.SetData(trv::AQVString("CodeName"), trv::AQVString(codeName));
        attributes.SetData(trv::AQVString("UserName"), trv::AQVString(codeName));
        return attributes;
    }

    JobModel& Add(char const* code, char const* valueClass, trv::ISettingValue* value)
    {
        // values_ takes over the reference that came with the new value, so callers of Add must
        // not release it.
        values_.emplace_back(value, false);
        trv::ISetting* setting = trv::ISetting::Create();
        ASharedObjectPtr<trv::ISettingConstructor> constructor(setting->GetConstructor(), false);
        // One code serves as both code name and user name, and is the name the queries look
        // settings up by.
        constructor->SetCodeName(trv::AQVString(code));
        constructor->SetUserName(trv::AQVString(code));
        constructor->SetValueClassName(trv::AQVString(valueClass));
        ASharedObjectPtr<trv::IGraphConstructor> graph(job_->GetGraphConstructor(), false);
        graph->AddSetting(setting);
        // The list of valid values holds just this value, which is also the pick.
        trv::ValuePick<trv::ISettingValue*> pick;
        pick.values.push_back(value);
        pick.pick = value;
        constructor->SetDefaultValidValues(pick);
        // The default alone doesn't fill in the current value here; it is set explicitly to the
        // same object.
        setting->SetValue(value, false, false);
        return *this;
    }

    ASharedObjectPtr<trv::IJobSettings> job_;
    // Holds one reference per added value for as long as the model lives.
    std::vector<ASharedObjectPtr<trv::ISettingValue>> values_;
};

}  // namespace printerinfo_test

#endif
