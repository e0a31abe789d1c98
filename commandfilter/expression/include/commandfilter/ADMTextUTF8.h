// UTF-8 text of a CF string (characters it cannot hold become "?").
#ifndef TRV_COMMANDFILTER_ADMTEXTUTF8_H
#define TRV_COMMANDFILTER_ADMTEXTUTF8_H

#include <CoreFoundation/CoreFoundation.h>

#include <string>

// Appends the text; nothing for null.
void ADMAppendUTF8(std::string& out, CFStringRef text);

inline std::string ADMUTF8(CFStringRef text) {
  std::string out;
  ADMAppendUTF8(out, text);
  return out;
}

#endif
