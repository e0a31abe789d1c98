/*
 * Keeps the status dictionary of one printer and answers questions from it about pens, rear
 * option, I/O state and drop volumes. The status class is picked by name from a registry, and
 * Initialize then supplies the connection's interface, a parser chosen by connection type and the
 * default values. Each update reads the device text, parses it into a separate dictionary and
 * merges that into the kept one. Most queries update first and fall back on the values already
 * held when that fails. Until Initialize finds a parser, the status is not marked available.
 */
#include <legacystatus/AClassRegistry.h>
#include <legacystatus/APrinterStatus.h>
#include <legacystatus/ClassicDeviceStateParserFactories.h>
#include <legacystatus/StatusKeys.h>

#include <devicestate/IDeviceStateParserFactory.h>
#include <io/AHashKey.h>
#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>

#include <trvutils/AQVException.h>

#include <mutex>
#include <string>

using trvutils::ADictionary;
using trvutils::AMutex;
using trvutils::AQVException;
using trvutils::AQVString;

namespace classic {

std::uint64_t ClassNameHash(char const* name)
{
    return AHashKey(name).GetHash();
}

namespace {

using PrinterStatusRegistry = AClassRegistry<IPrinterStatus, std::nullptr_t>;

template <class X>
IPrinterStatus* MakeStatus(std::nullptr_t const&)
{
    return ACountedObject<X>::Make();
}

// Runs before each lookup by name; call_once makes threads that arrive together wait until both
// classes are entered.
void RegisterPrinterStatusClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PrinterStatusRegistry::Register("APrinterStatus", MakeStatus<APrinterStatus>);
        PrinterStatusRegistry::Register("ARev2PrinterStatus", MakeStatus<ARev2PrinterStatus>);
    });
}

// Pen colour bits (1 << colour) to the pen configuration they make.
struct PenSet {
    std::uint32_t bits;
    std::int32_t configuration;
};
// A set must match exactly, not as a subset: 0x81 (colours 0 and 7) gives configuration 0, while
// 0x80 alone gives 2. Several sets may share a configuration, but no bit pattern appears twice, so
// the order of rows does not matter.
constexpr PenSet kPenSets[] = {
    {0xF, 0},     {0x81, 0},     {0xC0000, 0},  {0x1, 1},    {0x80, 2},   {0x3F, 3},   {0x101, 3},
    {0x100, 4},   {0x200, 5},    {0x280, 6},    {0x201, 7},  {0x400, 8},  {0x480, 9},  {0x600, 10},
    {0x303F, 11}, {0x2103F, 11}, {0x1C400, 11}, {0x680, 11}, {0x281, 12}, {0x800, 13}, {0x880, 14},
    {0x801, 15},  {0xC00, 16},   {0xC80, 17},   {0x881, 18},
};

}  // namespace

IPrinterStatus* APrinterStatus::CreateByName(AQVString const& className)
{
    RegisterPrinterStatusClasses();
    // A null text becomes an empty name, since building a std::string from a null pointer is
    // undefined.
    std::string name = className.GetUTF8String() ? className.GetUTF8String() : "";
    PrinterStatusRegistry::Creator creator = PrinterStatusRegistry::Find(name.c_str());
    if (creator == nullptr)
        throw trvutils::AQVNotFoundException(("ACRPrinterStatus::Create - not registered: " + name).c_str());
    return creator(nullptr);
}

IPrinterStatus* APrinterStatus::Create(IStatusInformation const& information)
{
    return CreateByName(information.GetClassNameForRole(AQVString("APrinterStatus")));
}

APrinterStatus::APrinterStatus() = default;

APrinterStatus::~APrinterStatus()
{
    parser_.reset();
    if (io_ != nullptr)
        io_->Release();
}

void APrinterStatus::Initialize(IIOConnection& connection, IStatusInformation const& information)
{
    IIOInterface* io = connection.GetIOInterface();
    // Retained before the old interface is released, so initializing again with the same interface
    // cannot drop its last reference in between.
    io->Retain();
    if (io_ != nullptr)
        io_->Release();
    io_ = io;
    connectionType_ = connection.GetConnectionInfo().GetType();
    parser_ = CreateDeviceStateParser(connection, information);
    MergeIntoStatus(information.GetStatusDefaults());
    // Set last, once the interface, parser and defaults are in place, because UpdateStatus goes by
    // this flag.
    if (parser_)
        available_.store(true, std::memory_order_relaxed);
}

// The role is "ADeviceStateParser ", with its blank, followed by the connection's key, so each
// kind of connection can name its own parser. An empty class name or a failure while making the
// parser gives null instead of an exception.
std::unique_ptr<ADeviceStateParser> APrinterStatus::CreateDeviceStateParser(IIOConnection& connection,
                                                                            IStatusInformation const& information)
{
    AQVString role("ADeviceStateParser ");
    role.Append(connection.GetConnectionInfo().GetKey());
    AQVString className = information.GetClassNameForRole(role);
    if (className.IsEmpty())
        return nullptr;
    try {
        RegisterClassicDeviceStateParserFactories();
        IDeviceStateParserFactory* factory = IDeviceStateParserFactory::Create(className);
        std::unique_ptr<ADeviceStateParser> parser;
        // The inner try gives the factory's reference back when CreateParser throws; the outer one
        // then turns the failure into null.
        try {
            parser = factory->CreateParser();
        } catch (...) {
            factory->Release();
            throw;
        }
        factory->Release();
        return parser;
    } catch (...) {
        // No parser: the status stays unavailable.
        return nullptr;
    }
}

// Device reads and dictionary changes use separate locks, so a slow read does not hold up those
// who wait for the dictionary. An exception from the read can reach the caller, whereas a parser's
// AQVException only makes the status unavailable.
void APrinterStatus::UpdateStatus()
{
    if (!IsStatusAvailable() || io_ == nullptr || !parser_)
        return;
    AQVString text;
    try {
        AMutex::ALock lock(ioLock_);
        io_->ReadDeviceStatus(text);
    } catch (AQVException const& e) {
        int code = static_cast<int>(e.GetCode());
        if (code == kNoDeviceIDServiceError) {
            available_.store(false, std::memory_order_relaxed);
            return;
        }
        // These two errors are tolerated and leave the availability flag alone; other codes go on
        // to the caller.
        if (code != kIOInterfaceNotOpenError && code != kIOInvalidParametersError)
            throw;
    }
    if (text.IsEmpty())
        return;
    try {
        // Parsing fills a local dictionary, so text that fails halfway leaves the kept status
        // unchanged.
        ADictionary parsed;
        parser_->Parse(text, parsed);
        AMutex::ALock lock(dictionaryLock_);
        MergeIntoStatus(parsed);
    } catch (AQVException const&) {
        available_.store(false, std::memory_order_relaxed);
    }
}

// Takes no lock itself; UpdateStatus holds dictionaryLock_ around its call.
void APrinterStatus::MergeIntoStatus(ADictionary const& values)
{
    status_.Merge(values);
}

APrinterStatusSnapshot APrinterStatus::GetSnapshot()
{
    return APrinterStatusSnapshot(&status_, &dictionaryLock_);
}

void APrinterStatus::SetPenConfiguration(std::int32_t configuration)
{
    // The caller's value is stored first and stays when the status is unavailable or lists no
    // pens. Otherwise the derived one replaces it, even when that is -1.
    penConfiguration_ = configuration;
    if (!IsStatusAvailable())
        return;
    try {
        UpdateStatus();
    } catch (...) {
        // The configuration comes from what the status already holds.
    }
    bool hasPens = GetSnapshot().AttributeExists(AQVString(kPenInfoAttr));
    if (hasPens)
        penConfiguration_ = DerivePenConfiguration();
}

// Ors one bit per pen colour, so the order of pens and repeated colours make no difference.
// Colours 7 and 9 give 0x80 | 0x200 = 0x280, which is configuration 6. No pens, or a mix absent
// from the table, gives -1.
std::int32_t APrinterStatus::DerivePenConfiguration()
{
    APrinterStatusSnapshot snapshot = GetSnapshot();
    AQVString pens(kPenInfoAttr), colour(kPenColorAttr);
    std::size_t count = snapshot.GetArraySize(pens);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int value = snapshot.GetArrayValueForKey<int>(pens, i, colour);
        // Keeps the shift within 32 bits; 19 is the highest colour the table uses, in 0xC0000.
        if (value >= 0 && value <= 19)
            bits |= 1u << value;
    }
    for (PenSet const& set : kPenSets)
        if (set.bits == bits)
            return set.configuration;
    return -1;
}

bool APrinterStatus::IsIOStateSet()
{
    if (!IsStatusAvailable() || connectionType_ == 4)
        return false;
    APrinterStatusSnapshot snapshot = GetSnapshot();
    AQVString key(kIOStateAttr);
    // Without the key the answer is false at once, and the device is not read.
    if (!snapshot.AttributeExists(key))
        return false;
    try {
        UpdateStatus();
    } catch (...) {
        // Answer from what the status holds.
    }
    return snapshot.GetValueForKey<unsigned int>(key) != 0;
}

std::int32_t APrinterStatus::GetPenID(std::uint32_t index)
{
    return GetSnapshot().GetArrayValueForKey<int>(AQVString(kPenInfoAttr), index, AQVString(kPenIDAttr));
}

// With no status available the option is reported as installed; otherwise only the value 1 counts.
bool APrinterStatus::IsRearOptionInstalled()
{
    if (!IsStatusAvailable())
        return true;
    try {
        UpdateStatus();
    } catch (...) {
        // Answer from what the status holds.
    }
    return GetSnapshot().GetValueForKey<unsigned int>(AQVString(kRearOptionAttr)) == 1;
}

void ARev2PrinterStatus::GetDropVolumes(std::vector<std::int32_t>& volumes)
{
    try {
        UpdateStatus();
    } catch (...) {
        // Answer from what the status holds.
    }
    APrinterStatusSnapshot snapshot = GetSnapshot();
    AQVString records(kSmartPrintingInfoAttr), volume(kDropVolumeAttr);
    std::size_t count = snapshot.GetArraySize(records);
    // Whatever the caller had in the vector is dropped, so the result holds one entry per record,
    // and none when there are no records.
    volumes.clear();
    volumes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        volumes.push_back(snapshot.GetArrayValueForKey<int>(records, i, volume));
}

}  // namespace classic
