#include <ticketsettings/AToFileOptionEncoder.h>

#include <legacyutility/ClassicTypes.h>

#include <string>

namespace classic {

AToFileOptionEncoder::AToFileOptionEncoder(char const* path, char const* mode) : path_(path), mode_(mode)
{
    if (path == nullptr || mode == nullptr)
        throw AQVBadParameterException("NULL pointer for path or mode passed", 0, nullptr);
}

AToFileOptionEncoder::~AToFileOptionEncoder()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
}

// The previous stream is closed, and its close checked, before the file
// opens again: in a truncating mode its buffered text would otherwise land
// in the new file after the truncation.
void AToFileOptionEncoder::Reopen()
{
    if (stream_ != nullptr) {
        std::FILE* const previous = stream_;
        stream_ = nullptr;
        if (std::fclose(previous) != 0)
            throw AQVNotReadyException("Cannot close output stream", 0, nullptr);
    }
    stream_ = std::fopen(path_, mode_);
    if (stream_ == nullptr)
        throw AQVNotReadyException("Cannot open output stream", 0, nullptr);
}

void AToFileOptionEncoder::EndOption()
{
    CFMutableStringRef const text = GetResult();
    CFIndex const length = CFStringGetLength(text);
    if (length == 0)
        return;
    // Each entity's text begins with one blank; the string encoder puts one
    // only between entities of the same buffer.
    CFIndex bytes = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &bytes);
    std::string utf8(static_cast<std::size_t>(bytes) + 1, '\0');
    bool const converted = bytes > 0 && CFStringGetCString(text, utf8.data(), bytes + 1, kCFStringEncodingUTF8);
    if (converted) {
        utf8.resize(static_cast<std::size_t>(bytes));
        Reopen();
        if (std::fputc(' ', stream_) == EOF || std::fputs(utf8.c_str(), stream_) == EOF || std::fflush(stream_) != 0)
            throw AQVNotReadyException("Cannot write output stream", 0, nullptr);
    }
    CFStringReplaceAll(text, CFSTR(""));
}

}  // namespace classic
