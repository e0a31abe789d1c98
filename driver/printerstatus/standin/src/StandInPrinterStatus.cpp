/*
 * Answers the printer status interface with fixed values: zeros, null pointers and empty
 * dictionaries, apart from the subtype, URI and validity held in public fields. Calls that would
 * change a status do nothing, so the answers change only when a test sets a field or a subclass
 * overrides a method.
 */
#include <printerstatus/StandInPrinterStatus.h>

#include <trvutils/AQVException.h>

long StandInPrinterStatus::Retain()
{
    return 1;
}

// Never deletes the object, so an instance may live on the stack; its owner decides its lifetime.
long StandInPrinterStatus::Release()
{
    return 1;
}

void StandInPrinterStatus::Init(IIOConnection*, IPrinterInformation*, IJobSettingsServer*) {}

bool StandInPrinterStatus::IsStatusValid()
{
    return valid;
}

// Leaves valid alone: an update does not make the status valid, the field has to be set.
void StandInPrinterStatus::UpdateStatus() {}

std::int32_t StandInPrinterStatus::GetDynamicCounterValue(bool)
{
    return 0;
}

std::int64_t StandInPrinterStatus::GetDynamicCounterValue64(bool)
{
    return 0;
}

trvutils::ADictionary StandInPrinterStatus::GetStatusDictionary()
{
    return trvutils::ADictionary();
}

void StandInPrinterStatus::PassToIOInterface(long) {}

void StandInPrinterStatus::UpdatePenConfig(IPensConfig*) {}

IPensConfig* StandInPrinterStatus::GetPenConfig()
{
    return nullptr;
}

std::int32_t StandInPrinterStatus::GetDeviceSubtype()
{
    return subtype;
}

std::int32_t StandInPrinterStatus::GetStatusFlags()
{
    return 0;
}

// There are no values to build a snapshot from, so callers meet the exception of an uninitialised
// status.
APrinterStatusSnapshot StandInPrinterStatus::CreateSnapshot()
{
    throw trvutils::AQVInternalException("Status is not initialized");
}

trvutils::AQVString StandInPrinterStatus::GetDeviceURI()
{
    return trvutils::AQVString(uri.c_str());
}

std::int32_t StandInPrinterStatus::GetConnectionType()
{
    return 0;
}

IIOInterface* StandInPrinterStatus::GetIOInterface()
{
    return nullptr;
}

IPensConfig* StandInPrinterStatus::CreatePenConfigFromStatus()
{
    return nullptr;
}

void StandInPrinterStatus::SetPenConfig(IPensConfig*) {}

IPenRegistry* StandInPrinterStatus::GetPenRegistry()
{
    return nullptr;
}

IPensConfigRegistry* StandInPrinterStatus::GetPensConfigRegistry()
{
    return nullptr;
}

// The caller's parameters stay as they were passed in.
void StandInPrinterStatus::FillJobParameters(IJobSettingsServer*, trvutils::ADictionary&) {}

trvutils::ADictionary StandInPrinterStatus::GetOptionParameters()
{
    return trvutils::ADictionary();
}
