// Property-list reading and writing of ADictionary.
#include <trvutils/ADictionary.h>

#include <trvutils/AQVException.h>

#include <CoreFoundation/CFPropertyList.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// Takes over the reference that a parser returned. The caller gets it back only for a dictionary;
// anything else is released here before the throw, since no owner holds it yet. The const_cast
// relies on both callers asking for mutable containers.
CFMutableDictionaryRef AsDictionary(CFPropertyListRef read)
{
    if (read == nullptr)
        throw AQVBadParameterException();
    if (CFGetTypeID(read) != CFDictionaryGetTypeID()) {
        CFRelease(read);
        throw AQVBadParameterException();
    }
    return const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(read));
}

}  // namespace

TRVCFOwner<CFDataRef> ADictionary::GetXML() const
{
    return GetPropertyList(kCFPropertyListXMLFormat_v1_0);
}

TRVCFOwner<CFDataRef> ADictionary::GetPropertyList(long format) const
{
    CFMutableDictionaryRef dictionary = Ready();
    CFErrorRef error = nullptr;
    TRVCFOwner<CFDataRef> written(CFPropertyListCreateData(nullptr, dictionary, format, 0, &error));
    // The error object belongs to this function and is released unread; failure shows in the
    // missing data. That happens, for example, when a value is of a type property lists cannot
    // hold.
    if (error != nullptr)
        CFRelease(error);
    if (written.get() == nullptr)
        throw AQVBadParameterException();
    return written;
}

void ADictionary::FromPropertyList(CFDataRef data)
{
    if (data == nullptr)
        throw AQVBadParameterException();
    CFErrorRef error = nullptr;
    CFPropertyListRef read =
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr, &error);
    if (error != nullptr)
        CFRelease(error);
    // AsDictionary throws before reset runs, so unusable input leaves the previous contents in
    // place.
    dictionary_.reset(AsDictionary(read));
}

void ADictionary::FromXML(CFDataRef data)
{
    if (data == nullptr)
        throw AQVBadParameterException();
    // This older parser call reports its error as a string, which has to be released as well.
    CFStringRef error = nullptr;
    CFPropertyListRef read =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, &error);
    if (error != nullptr)
        CFRelease(error);
    dictionary_.reset(AsDictionary(read));
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
