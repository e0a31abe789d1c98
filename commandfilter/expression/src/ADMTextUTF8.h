// UTF-8 text of a CF string, for descriptions.
#ifndef TRV_COMMANDFILTER_ADMTEXTUTF8_H
#define TRV_COMMANDFILTER_ADMTEXTUTF8_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

void ADMAppendUTF8(std::string& out, CFStringRef text);

#endif
