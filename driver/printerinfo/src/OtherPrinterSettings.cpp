// Flags, numbers and time-outs under "other-printer-settings".
#include <printerinfo/APrinterInformation.h>

#include <printerdb/AAttribute.h>

// Printing in reverse order is the default for a model that says nothing; most flags here fall
// back to false or to absence instead.
bool APrinterInformation::IsReversePageOrderDefault()
{
    return BooleanOr("other-printer-settings reverse-page-order-default", true);
}

bool APrinterInformation::SupportsAutoDuplex()
{
    return BooleanOr("other-printer-settings supports-auto-duplex", false);
}

bool APrinterInformation::SupportsSpeedMech()
{
    return BooleanOr("other-printer-settings supports-speedmech", false);
}

bool APrinterInformation::SupportsAutoWidthSensor()
{
    return BooleanOr("other-printer-settings supports-auto-width-sensor", false);
}

// A presence flag: the entry's existence is what counts, so a value of false inside it would still
// give true. The other queries here that use HasNode work the same way, while those with BooleanOr
// read the value.
bool APrinterInformation::NeedsToSendMargins()
{
    return HasNode("other-printer-settings need-to-send-margins");
}

// Like the reverse page order, this is taken as true unless the description says otherwise.
bool APrinterInformation::SupportsBornOnDate()
{
    return BooleanOr("other-printer-settings supports-born-on-date", true);
}

bool APrinterInformation::HasPersistentDryTime()
{
    return HasNode("other-printer-settings persistent-drytime");
}

bool APrinterInformation::NeedsImageOverBlackFix()
{
    return BooleanOr("other-printer-settings needs-image-over-black-issue-fix", false);
}

bool APrinterInformation::SupportsResolutionsReporting()
{
    return HasNode("other-printer-settings supports-resolutions-reporting");
}

bool APrinterInformation::SupportsDynamicCounters()
{
    return HasNode("other-printer-settings supports-dynamic-counter-request");
}

bool APrinterInformation::RequiresCDDiskClipping()
{
    return HasNode("other-printer-settings requires-cd-disk-clipping");
}

// The four disc measures, from here to the left offset, are returned as the description states
// them, unscaled. They name no fallback and catch nothing, so a failed lookup reaches the caller.
std::int64_t APrinterInformation::GetDefaultInnerDiameter()
{
    return GetPrinterNode()->GetIntegerValForChild("other-printer-settings default-inner-diameter");
}

std::int64_t APrinterInformation::GetDefaultOuterDiameter()
{
    return GetPrinterNode()->GetIntegerValForChild("other-printer-settings default-outer-diameter");
}

std::int64_t APrinterInformation::GetDefaultTopOffset()
{
    return GetPrinterNode()->GetIntegerValForChild("other-printer-settings default-top-offset");
}

std::int64_t APrinterInformation::GetDefaultLeftOffset()
{
    return GetPrinterNode()->GetIntegerValForChild("other-printer-settings default-left-offset");
}

bool APrinterInformation::SupportsDeviceSubtypes()
{
    return HasNode("other-printer-settings supports-device-subtypes");
}

bool APrinterInformation::IsDigitalPhoto()
{
    return HasNode("other-printer-settings digital-photo");
}

// Returns whether the model states a time-out. On false the caller's value is left as it was; on
// true it is written, unless the pointer is null, which serves to ask only whether there is one.
bool APrinterInformation::GetJobCancelingTimeout(double* seconds)
{
    // Reading into a local first means that the caller's variable changes only after the lookup
    // has succeeded.
    double value = 0.0;
    try {
        value = GetPrinterNode()->GetChildFloatVal("other-printer-settings job-canceling-timeout");
    } catch (...) {
        return false;
    }
    if (seconds != nullptr)
        *seconds = value;
    return true;
}

// Unlike GetJobCancelingTimeout, this can't report a missing entry: a lookup that fails gives 10,
// the same as an entry that says 10.
int APrinterInformation::GetCompleteCancelingSequenceTimeout()
{
    try {
        return static_cast<int>(
            GetPrinterNode()->GetIntegerValForChild("other-printer-settings complete-canceling-sequence-timeout"));
    } catch (...) {
        return 10;
    }
}

bool APrinterInformation::IsCartridgeInReserveModeReported()
{
    return BooleanOr("other-printer-settings cartridge-in-reserve-mode-reported", false);
}

// Answers from the model's description alone; no device is asked.
bool APrinterInformation::DriverSupportsMultiInkReport()
{
    return BooleanOr("other-printer-settings driver-supports-multi-ink-report", false);
}
