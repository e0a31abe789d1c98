/*
 * Ties one printer to its connection type and its IO interface. A connection starts either from a
 * model and URI or from an address dictionary, and works out the missing facts on first request:
 * the URI gives the scheme, the scheme gives the connection info, and that info says where the
 * model is found. Results are cached in the members. CreateIOInterface has to succeed before Open,
 * Close or GetIOInterface can work. The two ACRIOConnection functions at the end construct the
 * object and turn failures into bad-parameter exceptions.
 */
#include "AIOConnection.h"

#include <io/ABasicIOImpl.h>
#include <io/ACRIOInterface.h>
#include <io/IIOInterface.h>
#include <io/IOErrors.h>
#include <io/IOKeys.h>

#include <trvutils/AQVException.h>
#include <trvutils/AUrl.h>
#include <trvutils/UTF8Text.h>

#include <CoreFoundation/CFPropertyList.h>

#include <string>

using trvutils::AQVString;

namespace {

// A missing key leaves the target's value as it was, which lets callers layer one bucket over
// another.
template <class T>
void CopyKey(ABucket const& from, ABucket& to, char const* key)
{
    T value{};
    if (from.FindNoThrow(key, value))
        to.Set(key, value);
}

// Only the five IO keys travel; a key stored with another type is absent.
void CopyIOKeys(ABucket const& from, ABucket& to)
{
    CopyKey<EIOTypeValue>(from, to, kIOTypeKey);
    CopyKey<unsigned long long>(from, to, kIOTimeoutKey);
    CopyKey<AQVString>(from, to, kIODeviceURIKey);
    CopyKey<int>(from, to, kIOStdOutFdKey);
    CopyKey<int>(from, to, kIOTeeOutFdKey);
}

// Searched for as case-sensitive substrings, so a printer name may have more text around an entry.
char const* const kPelmontPrinterNames[] = {
    "qv borrane v3ps",      "qv borrane v6ps",
    "qv borrane v9ps",      "Borrane T40 (Q7051M)",
    "Borrane T40",          "Borrane T40PS (Q7051N)",
    "Borrane T40PS",        "Borrane T40+QVGL2 (Q7051M)",
    "Borrane T40+QVGL2",    "Borrane T40PS+QVGL2 (Q7051N)",
    "Borrane T40PS+QVGL2",  "Borrane T70 (Q7063M)",
    "Borrane T70 (Q7064M)",
};

}  // namespace

// Throws when the URL, the user part or the password part is empty. A model containing "Pelmont"
// is accepted only if the printer name contains a listed entry; for example, user "Borrane T40"
// passes and user "Office" throws. Other models skip that check.
AQVString AppleTalkModelFromURI(AQVString const& uri)
{
    trvutils::AUrl const url(uri);
    if (url.IsEmpty())
        throw trvutils::AQVBadParameterException("INTERNAL ERROR: Can't make url from AppleTalk URI.");
    AQVString const name = url.GetUserName();
    if (name.IsEmpty())
        throw trvutils::AQVBadParameterException("INTERNAL ERROR: Can't find printer name in AppleTalk URI.");
    AQVString const model = url.GetPassword();
    if (model.IsEmpty())
        throw trvutils::AQVBadParameterException("INTERNAL ERROR: Can't find printer model in AppleTalk URI.");
    std::string const modelText = UTF8Text(model);
    if (modelText.find("Pelmont") != std::string::npos) {
        std::string const nameText = UTF8Text(name);
        bool known = false;
        for (char const* candidate : kPelmontPrinterNames)
            known = known || nameText.find(candidate) != std::string::npos;
        if (!known)
            io::ThrowIOError(io::kIOAppleTalkModelErr, "Failed to create borrane printer object in Initialize.");
    }
    return model;
}

AIOConnection::AIOConnection(AQVString const& model, AQVString const& printerURI,
                             std::vector<AQVString> const& connectionNames, trvutils::ABundle const& bundle)
    : printerURI_(printerURI), printerModel_(model), connectionNames_(connectionNames), bundle_(bundle)
{
}

// The empty URI and model mark values not looked up yet; the getters fill them in from the
// address.
AIOConnection::AIOConnection(CFDictionaryRef address, trvutils::ABundle const& bundle)
    : printerURI_(""), printerModel_(""), address_(TRVCFOwner<CFDictionaryRef>::Retained(address)), bundle_(bundle)
{
}

AIOConnection::~AIOConnection()
{
    if (interface_ != nullptr)
        interface_->Release();
}

long AIOConnection::Release()
{
    // The count is kept in a local because no member may be read after the delete.
    long const count = --count_;
    if (count == 0)
        delete this;
    return count;
}

// basicIO lives only for this call, so an interface that needs it later has to copy it, as
// AIODirectInterface does. If Create throws, the old interface stays. If it returns null, the old
// one is released all the same and GetIOInterface throws until another call succeeds.
void AIOConnection::CreateIOInterface(ABucket const&, AQVString const& className, IIOStatusInterpreter* interpreter)
{
    ABasicIO basicIO(std::make_unique<ABasicIOImpl>(bundle_));
    IIOInterface* created = ACRIOInterface::Create(className, this, &basicIO, interpreter);
    IIOInterface* old = interface_;
    interface_ = created;
    if (old != nullptr)
        old->Release();
    if (created == nullptr) {
        std::string const message = "Unable to create IOInterface for " + UTF8Text(className);
        throw trvutils::AQVBadParameterException(message.c_str());
    }
}

// Adds to what earlier calls stored; keys absent from the new bucket keep their old values.
void AIOConnection::SetIOParameters(ABucket const& parameters)
{
    CopyIOKeys(parameters, parameters_);
}

void AIOConnection::Open(ABucket& parameters)
{
    // Stored values go in first and the caller's second, so the caller's win. After the swap the
    // caller's bucket holds only IO keys; its other entries are gone.
    ABucket merged;
    CopyIOKeys(parameters_, merged);
    CopyIOKeys(parameters, merged);
    parameters.Swap(merged);
    GetIOInterface()->Open(parameters);
}

void AIOConnection::Close()
{
    GetIOInterface()->Close();
}

IIOInterface* AIOConnection::GetIOInterface()
{
    if (interface_ == nullptr)
        throw trvutils::AQVNotReadyException("IO interface is not initialized.");
    return interface_;
}

IConnectionInfo const& AIOConnection::GetConnectionInfo()
{
    if (connectionInfo_ != nullptr)
        return *connectionInfo_;
    std::string const uri = UTF8Text(GetPrinterURIString());
    std::size_t const end = uri.find("://");
    AQVString const scheme(end == std::string::npos ? "" : uri.substr(0, end).c_str());
    std::unique_ptr<IConnectionInfo> info;
    try {
        // A failed lookup is not an error yet, as the generic info below takes over.
        info = ACRConnectionInfo::FindByURIScheme(scheme, bundle_);
    } catch (...) {
    }
    // An empty list allows every type. Otherwise a type whose key isn't listed is dropped in
    // favour of the generic info, which is not checked against the list.
    if (info != nullptr && !connectionNames_.empty()) {
        bool listed = false;
        for (AQVString const& name : connectionNames_)
            listed = listed || info->GetKey() == name;
        if (!listed)
            info.reset();
    }
    if (info == nullptr) {
        try {
            info = ACRConnectionInfo::FindByName(AQVString("Generic"), bundle_);
        } catch (...) {
            std::string const message = "No connection info for scheme: " + UTF8Text(scheme);
            throw trvutils::AQVBadParameterException(message.c_str());
        }
    }
    connectionInfo_ = std::move(info);
    return *connectionInfo_;
}

// A key of "Generic" gives "AIOInterfaceFactory Generic".
AQVString AIOConnection::GetIOInterfaceFactoryRole()
{
    AQVString role("AIOInterfaceFactory ");
    role.Append(GetConnectionInfo().GetKey());
    return role;
}

AQVString AIOConnection::GetPrinterModel()
{
    if (!printerModel_.IsEmpty())
        return printerModel_;
    // The key "=" means that the model is part of the URI. Any other key names an entry of the
    // address dictionary, so a connection built from a URI with an empty model throws there.
    AQVString const key = GetConnectionInfo().GetModelKey();
    if (key == AQVString("=")) {
        printerModel_ = AppleTalkModelFromURI(GetPrinterURIString());
    } else {
        CFTypeRef value = CFDictionaryGetValue(GetPrinterAddressDictionary(), key.GetCFString());
        if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
            throw trvutils::AQVNotFoundException("Didn't find printer model in the printer address dictionary");
        printerModel_ = AQVString(static_cast<CFStringRef>(value));
    }
    return printerModel_;
}

AQVString AIOConnection::GetPrinterURIString()
{
    if (!printerURI_.IsEmpty())
        return printerURI_;
    // The dictionary keeps ownership of the value, so it isn't released here.
    CFTypeRef value = address_.get() != nullptr ? CFDictionaryGetValue(address_.get(), CFSTR("Printer URI")) : nullptr;
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        throw trvutils::AQVNotFoundException(
            "Didn't find printer address in dictionary inAIOConnection::GetPrinterURIString");
    printerURI_ = AQVString(static_cast<CFStringRef>(value));
    return printerURI_;
}

CFDictionaryRef AIOConnection::GetPrinterAddressDictionary() const
{
    if (address_.get() == nullptr)
        throw trvutils::AQVNotReadyException("PrinterAddressDictionary was not set");
    return address_.get();
}

// Only constructs the object: a bad URI shows up later, in the getters. The caller owns the first
// reference.
IIOConnection* ACRIOConnection::CreateForPrinter(AQVString const& model, AQVString const& printerURI,
                                                 std::vector<AQVString> const& connectionNames,
                                                 trvutils::ABundle const& bundle)
{
    try {
        return new AIOConnection(model, printerURI, connectionNames, bundle);
    } catch (std::exception const& e) {
        throw trvutils::AQVBadParameterException(e.what());
    } catch (...) {
        throw trvutils::AQVBadParameterException("Unknown exception caughtWhile creation IOConnection instance");
    }
}

IIOConnection* ACRIOConnection::CreateFromPrinterAddress(CFDataRef address, trvutils::ABundle const& bundle)
{
    if (address == nullptr)
        throw trvutils::AQVBadParameterException("Printer address is NULL");
    AIOConnection* connection = nullptr;
    try {
        // The parser may hand back an error string that the caller owns, so it is released on both
        // paths below, after its text has been copied.
        CFStringRef error = nullptr;
        TRVCFOwner<CFPropertyListRef> list(
            CFPropertyListCreateFromXMLData(nullptr, address, kCFPropertyListImmutable, &error));
        if (list.get() == nullptr || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
            std::string message = "Error parsing printer address property list ";
            if (error != nullptr) {
                message += UTF8Text(AQVString(error));
                CFRelease(error);
            }
            throw trvutils::AQVBadParameterException(message.c_str());
        }
        if (error != nullptr)
            CFRelease(error);
        // The constructor retains the dictionary, which therefore outlives the list owner in this
        // block.
        connection = new AIOConnection(static_cast<CFDictionaryRef>(list.get()), bundle);
        // Resolved right away, so that an address without a usable URI fails here and not at first
        // use.
        connection->GetConnectionInfo();
        return connection;
    } catch (trvutils::AQVBadParameterException const&) {
        // Drops the only reference, which deletes the half-prepared connection.
        if (connection != nullptr)
            connection->Release();
        throw;
    } catch (std::exception const& e) {
        if (connection != nullptr)
            connection->Release();
        throw trvutils::AQVBadParameterException(e.what());
    } catch (...) {
        if (connection != nullptr)
            connection->Release();
        throw trvutils::AQVBadParameterException(
            "Unresolved exception is thrown, when creating IOConnection object from the printer address");
    }
}
