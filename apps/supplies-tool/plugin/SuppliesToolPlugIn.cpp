// "SuppliesTool.plugin": the supplies report of the disc printer behind a
// device URI. For "prtMarkerSuppliesTable" (the Printer MIB's marker
// supplies table) it answers one row per supply, with the MIB's column
// names, from the status field of the device ID the printer gives now;
// representations it does not know are left out. A printer that gives no
// status field gives no report.
#include <Core/DMDevice.h>
#include <Core/DMServiceInfo.h>
#include <DiscPrinterStatus/DMDiscPrinterStatus.h>
#include <SuppliesTool/ASuppliesTool.h>
#include <TRVDeviceModel/DMCoreFactory.h>
#include <objcruntime/Runtime.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <optional>
#include <string>

namespace suppliestool {

namespace {

constexpr double kDeviceIDSeconds = 5.0;
// Sizes the buffer in AskStatus and limits the conversion into it; the two must stay equal.
constexpr CFIndex kMaxDeviceIDBytes = static_cast<CFIndex>(kDMDiscPrinterMaxDeviceIDBytes);

// Printer MIB values of the rows.
constexpr int kClassConsumed = 3;     // supplyThatIsConsumed
constexpr int kTypeInkCartridge = 6;  // inkCartridge
constexpr int kUnitPercent = 19;      // percent

// Goes from the URI to a service, its device, the device ID and then the parsed status. A failure
// at any step ends in nullopt, so callers cannot tell an unreachable printer from an unreadable
// status.
std::optional<DMDiscPrinterStatus> AskStatus(CFURLRef printer)
{
    ObjectOwner<ADMServiceInfo> service(ADMCoreFactory::newServiceInfoWithURI(CFURLGetString(printer)));
    // The service keeps its own reference to the device, so one is retained here for the owner to
    // release. Without a service the owner stays empty and the ID below is null.
    ObjectOwner<ADMDeviceBase> device(service ? ObjectOwner<ADMDeviceBase>::Retained(service->device())
                                              : ObjectOwner<ADMDeviceBase>());
    TRVCFOwner<CFStringRef> id(device ? device->newRetrievedDeviceIDWithTimeout(kDeviceIDSeconds) : nullptr);
    if (!id)
        return std::nullopt;
    char text[kMaxDeviceIDBytes];
    CFIndex used = 0;
    // Writes no terminating zero, so the string below is built from the byte count in used. An ID
    // longer than the buffer is cut at a whole character, and with a loss byte of 0 the conversion
    // stops at a character it cannot convert.
    CFStringGetBytes(id, CFRangeMake(0, CFStringGetLength(id)), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(text), kMaxDeviceIDBytes, &used);
    DMDiscPrinterStatus status;
    std::string error;
    if (!DMReadDiscPrinterStatus(std::string(text, static_cast<std::size_t>(used)), status, error))
        return std::nullopt;
    return status;
}

// The dictionary retains the number, so the reference made here can be released on return.
void SetInteger(CFMutableDictionaryRef row, CFStringRef key, int value)
{
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &value));
    CFDictionarySetValue(row, key, number);
}

// Answers a new array that the caller releases, with one row per supply in the status's order; no
// supplies give an empty array, not null.
CFArrayRef NewSuppliesTable(const DMDiscPrinterStatus& status)
{
    CFMutableArrayRef rows = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    int index = 0;
    for (const DMDiscPrinterSupply& supply : status.supplies) {
        TRVCFOwner<CFMutableDictionaryRef> row(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // Raised before use, so rows count from 1. The colorant index below reads the raised
        // value: the second supply gets 2 in both columns, and this order must stay.
        SetInteger(row, CFSTR("prtMarkerSuppliesIndex"), ++index);
        SetInteger(row, CFSTR("prtMarkerSuppliesMarkerIndex"), 1);
        SetInteger(row, CFSTR("prtMarkerSuppliesColorantIndex"), index);
        SetInteger(row, CFSTR("prtMarkerSuppliesClass"), kClassConsumed);
        SetInteger(row, CFSTR("prtMarkerSuppliesType"), kTypeInkCartridge);
        // Any colour other than "kPenColorK" is described as the tri-color cartridge.
        CFDictionarySetValue(row, CFSTR("prtMarkerSuppliesDescription"),
                             supply.color == "kPenColorK" ? CFSTR("Black Ink Cartridge")
                                                          : CFSTR("Tri-color Ink Cartridge"));
        SetInteger(row, CFSTR("prtMarkerSuppliesSupplyUnit"), kUnitPercent);
        SetInteger(row, CFSTR("prtMarkerSuppliesMaxCapacity"), 100);
        // The percentage goes in unchanged because the unit is percent and the capacity 100: a
        // supply at 40 reads as 40 of 100.
        SetInteger(row, CFSTR("prtMarkerSuppliesLevel"), supply.percent);
        CFArrayAppendValue(rows, row);
    }
    return rows;
}

// Holds its own references to the URI and the list, so the caller may release both once the tool
// is made.
class ADiscPrinterSuppliesTool : public ASuppliesTool {
public:
    // CFRetain does not take null, so both arguments must be set; the factory checks this before
    // it makes a tool.
    ADiscPrinterSuppliesTool(CFURLRef printer, CFArrayRef representations)
        : printer_(static_cast<CFURLRef>(CFRetain(printer))),
          representations_(static_cast<CFArrayRef>(CFRetain(representations)))
    {
    }

    // Asks the printer anew at each call, so a call can wait for the device ID, and two calls can
    // differ. Null means no status was read; a list with no known name gives an empty dictionary
    // instead.
    CFPropertyListRef copySuppliesInfo() override
    {
        std::optional<DMDiscPrinterStatus> status = AskStatus(printer_);
        if (!status)
            return nullptr;
        CFMutableDictionaryRef report =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (CFIndex i = 0; i < CFArrayGetCount(representations_); ++i) {
            CFTypeRef name = CFArrayGetValueAtIndex(representations_, i);
            // CFEqual compares objects of any type, so an element that is not a string simply does
            // not match. A name listed twice builds the table twice, and the second replaces the
            // first under the same key.
            if (CFEqual(name, CFSTR("prtMarkerSuppliesTable"))) {
                TRVCFOwner<CFArrayRef> table(NewSuppliesTable(*status));
                CFDictionarySetValue(report, name, table);
            }
        }
        return report;
    }

private:
    TRVCFOwner<CFURLRef> printer_;
    TRVCFOwner<CFArrayRef> representations_;
};

// Needs both bases: the registration below makes it as an objc::Object, and tools are asked for
// through ASuppliesToolFactory.
class ADiscPrinterSuppliesToolFactory : public objc::Object, public ASuppliesToolFactory {
public:
    ASuppliesTool* newSuppliesTool(CFURLRef printer, CFArrayRef representations) override
    {
        if (!printer || !representations)
            return nullptr;
        return new ADiscPrinterSuppliesTool(printer, representations);
    }
};

// Registers the class under its name with a function that makes an instance, so the runtime can
// create the factory though its type is local to this file.
OBJC_REGISTER_CLASS(kFactoryClass,
                    {"ADiscPrinterSuppliesToolFactory",
                     nullptr,
                     []() -> objc::Object* { return new ADiscPrinterSuppliesToolFactory(); },
                     {},
                     {}});

}  // namespace

}  // namespace suppliestool
