// Model configurations of the tasks pane's tests and its demonstration:
// plug-in descriptions, the "Plugins" list and the status monitor.
#ifndef TRV_QVUTILITY_TASKS_TESTS_TASKMODEL_H
#define TRV_QVUTILITY_TASKS_TESTS_TASKMODEL_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace kld::utility {

inline TRVCFOwner<CFStringRef> CFText(const std::string& text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// A plug-in description: "PluginName" and the test task's keys (strings;
// "true" becomes the boolean).
inline CFDictionaryRef TaskDescription(const char* name,
                                       std::initializer_list<std::pair<const char*, const char*>> keys = {})
{
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, CFSTR("PluginName"), CFText(name));
    for (const auto& [key, value] : keys) {
        if (std::string(value) == "true")
            CFDictionarySetValue(d, CFText(key), kCFBooleanTrue);
        else
            CFDictionarySetValue(d, CFText(key), CFText(value));
    }
    return d;
}

// A model configuration whose "Plugins" are the descriptions given (each
// retained by the configuration).
inline CFDictionaryRef ModelConfiguration(std::initializer_list<CFDictionaryRef> plugins)
{
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (CFDictionaryRef plugin : plugins) {
        CFArrayAppendValue(list, plugin);
        CFRelease(plugin);
    }
    CFMutableDictionaryRef model =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(model, CFSTR("Plugins"), list);
    CFRelease(list);
    return model;
}

// A copy of the model configuration (released) whose "Monitor" reads the
// disc printer's device state every `seconds`.
inline CFDictionaryRef WithMonitor(CFDictionaryRef model, double seconds)
{
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, model);
    CFRelease(model);
    TRVCFOwner<CFMutableDictionaryRef> monitor(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    TRVCFOwner<CFNumberRef> interval(CFNumberCreate(nullptr, kCFNumberDoubleType, &seconds));
    CFDictionarySetValue(monitor, CFSTR("DeviceStateFamily"), CFSTR("ARev2Vers00DeviceStateParserFactory"));
    CFDictionarySetValue(monitor, CFSTR("PollInterval"), interval);
    CFDictionarySetValue(copy, CFSTR("Monitor"), monitor);
    return copy;
}

}  // namespace kld::utility

#endif
