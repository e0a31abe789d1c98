// An option encoder that writes each encoded entity to a file as it ends:
// the string encoder's text of the entity (one blank, the key and its value
// part) as UTF-8. The file is opened anew with the given fopen mode at every
// write-out, so an appending mode collects every entity and a truncating one
// keeps the latest; it is not touched before the first entity ends.
#ifndef TICKETSETTINGS_ATOFILEOPTIONENCODER_H
#define TICKETSETTINGS_ATOFILEOPTIONENCODER_H

#include <frontend/AOptionCoding.h>

#include <cstdio>

namespace classic {

class AToFileOptionEncoder : public AToStringOptionEncoder {
public:
    // Neither string is copied: both must outlive the encoder. Null raises
    // AQVBadParameterException.
    AToFileOptionEncoder(char const* path, char const* mode);
    ~AToFileOptionEncoder() override;

    // Writes the entity's text out and empties the buffer. A file that does
    // not open keeps the text for the next write-out; a failed write or
    // close raises.
    void EndOption() override;

private:
    void Reopen();

    char const* path_;
    char const* mode_;
    std::FILE* stream_ = nullptr;
};

}  // namespace classic

#endif
