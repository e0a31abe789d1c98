// Every generator class a printer description may name is registered at
// start-up, each under its own name.
#include <ppdgen/IPPDObjectGenerator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace PPDGeneration;

// Compares a fixed list of class names with what the generator registry reports, then builds and
// destroys one object of each listed class. The first check reads only the names; the second goes
// through the factory, so a name registered without a working creator fails too. Names registered
// beyond the list go unnoticed, so a new generator has to be added here by hand to be covered.
TEST(GeneratorRegistry, EveryClassIsRegisteredOnce)
{
    char const* const classes[] = {
        "APPDGenericConstraintsGenerator",
        "APPDGenericOptionGenerator",
        "APPDICCProfilesAttributesGenerator",
        "APPDColorModelOptionGenerator",
        "APPDResolutionOptionGenerator",
        "APPDDuplexOptionGenerator",
        "APPDICCProfileOptionGenerator",
        "APPDGenericAttributesGenerator",
        "APPDDuplexAttributesGenerator",
        "APPDProfileIdConstraintsGenerator",
        "APPDPaperSrcOnPaperSizeConstraintsGenerator",
        "APPDPaperSrcOnPaperTypeConstraintsGenerator",
        "APPDPaperSizeOnPaperTypeConstraintsGenerator",
        "APPDQualityOnPaperSizeConstraintsGenerator",
        "APPDQualityOnPaperTypeConstraintsGenerator",
        "APPDPaperTypeOnColorSyncColorModeConstraintsGenerator",
        "APPDOwnSelfConstraintsGenerator",
        "APPDGrayscaleModeOnPaperTypeConstraintsGenerator",
        "APPDDuplexOnPaperSizeConstraintsGenerator",
        "APPDDuplexOnPaperTypeConstraintsGenerator",
        "APPDMediaTypeOptionGenerator",
        "APPDOutputModeOptionGenerator",
        "APPDSimpleImageEnhancementOptionGenerator",
        "APPDDigitalPhotoOptionGenerator",
        "APPDGrayscaleModeOptionGenerator",
        "APPDMarkerAttributesGenerator",
        "APPDIPPReasonAttributesGenerator",
        "APPDFileVersionGenerator",
        "APPDProductGenerator",
        "APPDProductNamesGenerator",
        "APPDDefaultOutputOrderGenerator",
        "APPDDriverComponentsGenerator",
        "APPDPageSizesGenerator",
        "APPDCustomPageSizeGenerator",
        "APPDPaperSourceOptionGenerator",
        "APPDInstallableOptionGenerator",
        "APPDPaperSrcOnCustomSizeConstraintsGenerator",
        "APPDPageSizeCategoryAttributeGenerator",
        "APPDPrinterPresetsGenerator",
        "APPDClippingDiametersOptionGenerator",
        "APPDDefaultDiametersGenerator",
        "APPDRasterizerOptionsGenerator",
    };
    std::vector<std::string> registered;
    GetRegisteredGenerators(registered);
    for (char const* name : classes) {
        // The count must be exactly 1: 0 means the class never registered, and 2 means the same
        // name was entered twice.
        EXPECT_EQ(std::count(registered.begin(), registered.end(), name), 1) << name;
        // Both other arguments are null, so a generator's construction must not need them.
        IPPDObjectGenerator* generator = CreateGenerator(AQVString(name), nullptr, nullptr);
        // Stops the test on null, because the next line calls through the pointer.
        ASSERT_NE(generator, nullptr) << name;
        // A count of 0 after one Release shows that the caller held the only reference to the new
        // generator.
        EXPECT_EQ(generator->Release(), 0) << name;
    }
}

}  // namespace
