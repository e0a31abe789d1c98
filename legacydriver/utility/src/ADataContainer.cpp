/*
 * Moves whole blocks of bytes, as CFData, to and from a file, memory or a gzip archive. The
 * archive container stores nothing itself: CopyData fetches packed bytes from the inner container
 * and inflates them, and WriteData compresses first and hands the result to the inner container. A
 * non-null result of CopyData carries a reference that the caller must release. File and zlib
 * errors are raised as exceptions.
 */
#include <legacyutility/ADataContainer.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace classic {

namespace {

std::string PathOf(trvutils::AUrl const& url)
{
    AQVString const text = url.GetSystemPath(0);
    char const* path = text.GetUTF8String();
    if (path == nullptr || *path == '\0')
        throw AQVBadParameterException("No file path in AURLDataContainer", 0, nullptr);
    return path;
}

CFDataRef MakeData(unsigned char const* bytes, std::size_t size)
{
    CFDataRef const data = CFDataCreate(nullptr, bytes, static_cast<CFIndex>(size));
    if (data == nullptr)
        throw AQVInternalException("Cannot perform local memory allocation", 0, nullptr);
    return data;
}

}  // namespace

ADataContainer::~ADataContainer() = default;
AURLDataContainer::~AURLDataContainer() = default;
AArchiveDataContainer::~AArchiveDataContainer() = default;

CFDataRef AURLDataContainer::CopyData() const
{
    std::ifstream in(PathOf(url_), std::ios::binary);
    if (!in)
        throw AQVNotFoundException("Cannot read the data container's file", 0, nullptr);
    std::vector<unsigned char> bytes;
    char buffer[65536];
    // The last read usually comes up short and fails the stream, yet gcount still tells how many
    // bytes arrived. A file of 70000 bytes gives 65536, then 4464 through the second condition,
    // then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Checked after each block, so memory use passes the limit by one buffer at most before
        // the read is given up.
        if (bytes.size() > kMaxDataContainerSize)
            throw AQVBadParameterException("The data container's file is too large", 0, nullptr);
    }
    return MakeData(bytes.data(), bytes.size());
}

void AURLDataContainer::WriteData(CFDataRef data)
{
    if (data == nullptr)
        throw AQVBadParameterException("No data passed to AURLDataContainer::WriteData", 0, nullptr);
    std::string const path = PathOf(url_);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
    // Closing flushes what is still buffered, so a write error that appears only then is caught by
    // the test below.
    out.close();
    if (!out)
        throw AQVException(trvutils::kTamselNotFoundError, "Cannot write the data container's file", 0, nullptr);
}

CFDataRef AArchiveDataContainer::CopyData() const
{
    // The owner must live until inflating ends, because next_in points straight into its bytes.
    TRVCFOwner<CFDataRef> const packed(inner_.CopyData());
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of the zlib
    // wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw AQVInternalException("Cannot start inflating the archive", 0, nullptr);
    stream.next_in = const_cast<Bytef*>(CFDataGetBytePtr(packed.get()));
    stream.avail_in = static_cast<uInt>(CFDataGetLength(packed.get()));
    std::vector<unsigned char> out;
    unsigned char buffer[65536];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // A z_stream has no destructor, so inflateEnd has to run before each throw in this loop.
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            throw AQVBadParameterException("The archive is not gzip data or is cut short", 0, nullptr);
        }
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        if (out.size() > kMaxDataContainerSize) {
            inflateEnd(&stream);
            throw AQVBadParameterException("The archive inflates beyond its limit", 0, nullptr);
        }
        // No input is left although the output buffer still has room, so the data stopped before
        // its end mark. With a full buffer, zlib may still hold output, and the loop goes round
        // again.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw AQVBadParameterException("The archive is not gzip data or is cut short", 0, nullptr);
        }
    }
    inflateEnd(&stream);
    return MakeData(out.data(), out.size());
}

void AArchiveDataContainer::WriteData(CFDataRef data)
{
    if (data == nullptr)
        throw AQVBadParameterException("No data passed to AArchiveDataContainer::WriteData", 0, nullptr);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw AQVInternalException("Cannot start compressing the archive", 0, nullptr);
    stream.next_in = const_cast<Bytef*>(CFDataGetBytePtr(data));
    stream.avail_in = static_cast<uInt>(CFDataGetLength(data));
    // deflateBound gives the largest size the packed data can take, so a single deflate call with
    // Z_FINISH is enough and any status but Z_STREAM_END is an error.
    std::vector<unsigned char> out(deflateBound(&stream, stream.avail_in));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw AQVInternalException("Cannot compress the archive", 0, nullptr);
    TRVCFOwner<CFDataRef> const packed(MakeData(out.data(), out.size()));
    inner_.WriteData(packed.get());
}

AMemoryDataContainer::AMemoryDataContainer(CFDataRef data)
{
    // Null is allowed and leaves the container empty; CopyData then answers null.
    if (data != nullptr)
        data_ = TRVCFOwner<CFDataRef>::Retained(data);
}

AMemoryDataContainer::~AMemoryDataContainer() = default;

CFDataRef AMemoryDataContainer::CopyData() const
{
    if (!data_)
        return nullptr;
    // The caller gets a reference of its own to the same CFData object; the bytes are not
    // duplicated.
    CFRetain(data_.get());
    return data_.get();
}

void AMemoryDataContainer::WriteData(CFDataRef data)
{
    data_ = TRVCFOwner<CFDataRef>::Retained(data);
}

}  // namespace classic
