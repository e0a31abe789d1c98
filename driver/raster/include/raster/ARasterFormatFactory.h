// Creates raster formats by data-format code and derives their variants
// (with or without the filler component, other black depths) by name.
#ifndef RASTER_ARASTERFORMATFACTORY_H
#define RASTER_ARASTERFORMATFACTORY_H

#include "raster/IRasterFormat.h"

#include <cstdint>
#include <map>
#include <utility>

enum ComponentXModificationType : std::int32_t {
    kAddFillerComponent = 1,
    kRemoveFillerComponent = 2,
    kChangeBlackDepth = 3,
};

class ARasterFormatFactory {
public:
    // Makes a new retained format, or null.
    using Creator = IRasterFormat* (*)();

    // An ordered map from (key, qualifier) to a creator.
    template <class Key, class Qualifier>
    class ARegistry {
    public:
        virtual void Register(const Key& key, Qualifier qualifier, Creator creator)
        {
            entries_[std::make_pair(key, qualifier)] = creator;
        }
        // The creator of the pair; an absent pair is added with no creator.
        virtual Creator Find(const Key& key, Qualifier qualifier) { return entries_[std::make_pair(key, qualifier)]; }
        virtual ~ARegistry() = default;

    private:
        std::map<std::pair<Key, Qualifier>, Creator> entries_;
    };

    static ARasterFormatFactory& Instance();

    // The format of the code (the creator of (code, none)); null when none.
    IRasterFormat* CreateRasterFormat(std::uint32_t code);
    // The format of (0xFF00, value); null when none.
    IRasterFormat* CreateRasterFormatById(IRasterFormat::RasterDataFormat value);
    // Replaces `format` by its variant: modification kChangeBlackDepth asks
    // for blackBits bits of black (-8 the alternative 8-bit black), the
    // others add or remove the filler component. The old format is released
    // when a variant is made; a format that already is what was asked stays.
    void ModifyRasterFormat(IRasterFormat*& format, std::int32_t modification, std::int64_t blackBits = 0);

    // A creator for "no variant": the format already is what was asked.
    static IRasterFormat* NoVariant() { return nullptr; }

    ARasterFormatFactory(const ARasterFormatFactory&) = delete;
    ARasterFormatFactory& operator=(const ARasterFormatFactory&) = delete;

private:
    ARasterFormatFactory();

    ARegistry<std::uint32_t, IRasterFormat::RasterDataFormat> codes_;
    ARegistry<trvutils::AQVString, std::int32_t> fillers_;
    ARegistry<trvutils::AQVString, std::int64_t> blackDepths_;
};

#endif
