// Runs one generator class on one entry into a fresh document, over a PPD
// input the test fills, and gives back the statements it wrote.
#ifndef PPDGEN_TESTS_GENERATORHARNESS_H
#define PPDGEN_TESTS_GENERATORHARNESS_H

#include "PPDPrinterInfoStub.h"
#include "SettingModel.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDAttribute.h>
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDJobSettingsInfo.h>
#include <ppdgen/IPPDObjectGenerator.h>

#include <testsupport/QVText.h>
#include <trvutils/ASharedObject.h>

#include <map>
#include <string>

namespace PPDGeneration {

// An entry of strings; "value-type" and other numbers as integers.
inline trvutils::ADictionary MakeEntry(std::map<std::string, std::string> const& strings,
                                       std::map<std::string, int> const& numbers = {})
{
    trvutils::ADictionary entry;
    for (auto const& [key, value] : strings) {
        entry.SetData(AQVString(key.c_str()), AQVString(value.c_str()));
    }
    for (auto const& [key, value] : numbers) {
        entry.SetData(AQVString(key.c_str()), value);
    }
    return entry;
}

template <class Info>
class GeneratorHarness {
public:
    GeneratorHarness()
        : info_(ASharedObject<Info>::Create(), false), jobSettings_(IPPDJobSettingsInfo::Create(model_.Job()), false)
    {
        generator_ = ASharedObjectPtr<IPPDGenerator>(IPPDGenerator::Create(info_.Get(), jobSettings_.Get()), false);
        try {
            generator_->Generate();
        } catch (...) {
            // The document exists before any step runs; the steps' own
            // outcome is no concern of a single class's test.
        }
    }

    Info& info() { return static_cast<Info&>(*info_); }
    IPPD* document() { return generator_->GetPPD(); }
    IPPDGenerator* generator() { return generator_.Get(); }

    // The class's answer; an exception counts as false, as for a list entry.
    bool Run(char const* className, trvutils::ADictionary const& entry)
    {
        try {
            ASharedObjectPtr<IPPDObjectGenerator> object(
                CreateGenerator(AQVString(className), generator_.Get(), &entry), false);
            return !object->IsApplicable() || object->Generate();
        } catch (...) {
            return false;
        }
    }

    // Every statement of that main keyword, one per line, in order.
    std::string Fragment(char const* name)
    {
        AttributeList found;
        document()->GetAttributes(AQVString(name), nullptr, found);
        std::string text;
        for (IPPDAttribute* attribute : found) {
            if (!text.empty()) {
                text += "\n";
            }
            text += testsupport::Text(attribute->ToString());
        }
        return text;
    }

private:
    test_support::Model model_;
    ASharedObjectPtr<IPPDPrinterInfo> info_;
    ASharedObjectPtr<IPPDJobSettingsInfo> jobSettings_;
    ASharedObjectPtr<IPPDGenerator> generator_;
};

}  // namespace PPDGeneration

#endif
