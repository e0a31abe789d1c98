// trv-make-icc-profile OUTPUT DESCRIPTION [GAMMA]: writes a small ICC
// (version 2.1) display profile for RGB data: the sRGB primaries adapted to
// D50, a gamma curve per channel (2.2 unless given, in steps of 1/256), the
// D50 white point, the description and a copyright text. The bytes depend
// on the arguments only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the whole profile in memory as big-endian bytes, then writes it out in one go. The Put
// helpers append to a byte vector; XYZ, Description, Text and Gamma use them to make one tag body
// each, and Profile joins header, tag table and tag data in that order. The builders check no
// ranges themselves, so main validates the gamma before calling Profile.
void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Copies exactly four characters and no terminator, so a shorter name must carry its own trailing
// space, as "XYZ " does.
void PutSignature(Bytes& out, char const* signature)
{
    out.insert(out.end(), signature, signature + 4);
}

// s15Fixed16Number.
void PutFixed(Bytes& out, double value)
{
    // The cast cuts toward zero, so half a unit is first added away from zero to round to nearest:
    // 0.9642 * 65536 is about 63189.8 and is stored as 63190.
    Put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536.0 + (value < 0 ? -0.5 : 0.5))));
}

void Pad(Bytes& out)
{
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

Bytes XYZ(double x, double y, double z)
{
    Bytes tag;
    PutSignature(tag, "XYZ ");
    Put32(tag, 0);
    PutFixed(tag, x);
    PutFixed(tag, y);
    PutFixed(tag, z);
    return tag;
}

Bytes Description(std::string const& text)
{
    Bytes tag;
    PutSignature(tag, "desc");
    Put32(tag, 0);
    // The count includes the terminating zero, so "sRGB" gives 5.
    Put32(tag, static_cast<std::uint32_t>(text.size() + 1));
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    Put32(tag, 0);     // Unicode language code
    Put32(tag, 0);     // Unicode count
    tag.push_back(0);  // ScriptCode code (two bytes)
    tag.push_back(0);
    tag.push_back(0);  // ScriptCode count
    // This field keeps its full 67 bytes even though its count is 0.
    tag.insert(tag.end(), 67, 0);
    return tag;
}

Bytes Text(std::string const& text)
{
    Bytes tag;
    PutSignature(tag, "text");
    Put32(tag, 0);
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    return tag;
}

Bytes Gamma(double gamma)
{
    Bytes tag;
    PutSignature(tag, "curv");
    Put32(tag, 0);
    Put32(tag, 1);
    // Rounds to the nearest 1/256: 2.2 becomes 563 (0x0233), about 2.199. The limits of 1 to 4 in
    // main keep the result between 256 and 1024, well within 16 bits.
    auto const fixed = static_cast<std::uint16_t>(gamma * 256.0 + 0.5);  // u8Fixed8Number
    tag.push_back(static_cast<std::uint8_t>(fixed >> 8));
    tag.push_back(static_cast<std::uint8_t>(fixed));
    return tag;
}

Bytes Profile(std::string const& description, double gamma)
{
    struct Tag {
        char const* signature;
        Bytes data;
    };
    Bytes const curve = Gamma(gamma);
    std::vector<Tag> const tags = {
        {"desc", Description(description)},
        {"cprt", Text("No copyright, use freely")},
        {"wtpt", XYZ(0.9642, 1.0, 0.8249)},
        {"rXYZ", XYZ(0.4361, 0.2225, 0.0139)},
        {"gXYZ", XYZ(0.3851, 0.7169, 0.0971)},
        {"bXYZ", XYZ(0.1431, 0.0606, 0.7141)},
        {"rTRC", curve},
        {"gTRC", curve},
        {"bTRC", curve},
    };
    Bytes table;
    Bytes data;
    // Nine tags give 128 + 4 + 108 = 240. This is a multiple of 4, so padding the data vector by
    // itself also aligns the offsets in the file.
    std::uint32_t const dataStart = 128 + 4 + 12 * static_cast<std::uint32_t>(tags.size());
    for (Tag const& tag : tags) {
        PutSignature(table, tag.signature);
        // The offset is taken before the body is appended, and the size leaves out the padding.
        // For the description "sRGB", the first entry reads offset 240, size 95, and the next body
        // starts at 336.
        Put32(table, dataStart + static_cast<std::uint32_t>(data.size()));
        Put32(table, static_cast<std::uint32_t>(tag.data.size()));
        data.insert(data.end(), tag.data.begin(), tag.data.end());
        Pad(data);
    }
    Bytes header;
    // The total size includes the last padding, which is why the header is built after the tag
    // data.
    Put32(header, dataStart + static_cast<std::uint32_t>(data.size()));
    Put32(header, 0);  // preferred CMM
    Put32(header, 0x02100000);
    PutSignature(header, "mntr");
    PutSignature(header, "RGB ");
    PutSignature(header, "XYZ ");
    for (std::uint16_t field : {2026, 1, 1, 0, 0, 0}) {  // a fixed creation date
        header.push_back(static_cast<std::uint8_t>(field >> 8));
        header.push_back(static_cast<std::uint8_t>(field));
    }
    PutSignature(header, "acsp");
    // The fields so far take 40 bytes; the zeros put the rendering intent at byte 64.
    header.resize(64, 0);  // platform, flags, manufacturer, model, attributes
    Put32(header, 0);      // perceptual rendering intent
    PutFixed(header, 0.9642);
    PutFixed(header, 1.0);
    PutFixed(header, 0.8249);
    header.resize(128, 0);
    Bytes profile = header;
    Put32(profile, static_cast<std::uint32_t>(tags.size()));
    profile.insert(profile.end(), table.begin(), table.end());
    profile.insert(profile.end(), data.begin(), data.end());
    return profile;
}

}  // namespace

int main(int argc, char** argv)
{
    double gamma = 2.2;
    if (argc == 4) {
        char* end = nullptr;
        gamma = std::strtod(argv[3], &end);
        // Refuses text with no number, trailing characters as in "2.2x", and NaN, which fails both
        // comparisons. Clearing argc leads to the usage message below.
        if (end == argv[3] || *end != '\0' || !(gamma >= 1.0 && gamma <= 4.0))
            argc = 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: trv-make-icc-profile OUTPUT DESCRIPTION [GAMMA 1..4]\n");
        return 2;
    }
    Bytes const profile = Profile(argv[2], gamma);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "trv-make-icc-profile: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    bool const written = std::fwrite(profile.data(), 1, profile.size(), file) == profile.size();
    // The close is tested first so that it happens even after a short write; buffered bytes may
    // also fail only when flushed here. A partial file is then removed.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "trv-make-icc-profile: cannot write \"%s\"\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
