/*
 * Keeps an RGB raster three bytes wide and works out the fourth, white byte only when pixels are
 * asked for. Reset ties the object to a raster's storage; after that SetPixel and ForgetPixels
 * maintain a list of explicit RGBW pixels, sorted by RGB address, which CompletePixel and Widen
 * prefer to the computed value. WidenedRows runs Widen over a whole band and wraps the result as a
 * four-channel band.
 */
#include <raster/PendingWhiteChannel.h>

#include <raster/WhiteChannel.h>

#include <algorithm>
#include <cstring>
#include <functional>

void PendingWhiteChannel::Reset(Kind kind, const std::uint8_t* storage, std::uint64_t rowBytes,
                                std::uint64_t firstColumn, std::uint64_t endColumn)
{
    kind_ = kind;
    storage_ = storage;
    rowBytes_ = rowBytes;
    firstColumn_ = firstColumn;
    // An end before the start becomes an empty column range, so the subtractions in Widen need no
    // case for it.
    endColumn_ = std::max(firstColumn, endColumn);
    set_.clear();
}

std::vector<PendingWhiteChannel::SetPixelAt>::const_iterator PendingWhiteChannel::FirstAt(const std::uint8_t* rgb) const
{
    // The binary search depends on set_ staying sorted by address. std::less gives a total order
    // over pointers, which the plain operator does not promise.
    return std::lower_bound(set_.begin(), set_.end(), rgb, [](const SetPixelAt& pixel, const std::uint8_t* at) {
        return std::less<const std::uint8_t*>()(pixel.rgb, at);
    });
}

std::array<std::uint8_t, 4> PendingWhiteChannel::CompletePixel(const std::uint8_t* rgb) const
{
    const auto it = FirstAt(rgb);
    if (it != set_.end() && it->rgb == rgb)
        return it->rgbw;
    std::array<std::uint8_t, 4> rgbw;
    // kDeferred takes AddWhiteChannel here, whereas Widen gives it a conversion of its own.
    if (kind_ == kWithoutBlack)
        AddWhiteChannelWithoutBlack(rgb, rgbw.data(), 1);
    else
        AddWhiteChannel(rgb, rgbw.data(), 1);
    return rgbw;
}

void PendingWhiteChannel::SetPixel(const std::uint8_t* rgb, const std::array<std::uint8_t, 4>& rgbw)
{
    // The disc mask sets its pixels row by row, left to right: at the end.
    if (set_.empty() || std::less<const std::uint8_t*>()(set_.back().rgb, rgb)) {
        set_.push_back({rgb, rgbw});
        return;
    }
    // Turns the const position into a mutable one. Overwriting an equal address keeps one entry
    // per pixel; inserting at the lower bound keeps the order.
    const auto at = set_.begin() + (FirstAt(rgb) - set_.cbegin());
    if (at != set_.end() && at->rgb == rgb)
        at->rgbw = rgbw;
    else
        set_.insert(at, {rgb, rgbw});
}

void PendingWhiteChannel::ForgetPixels(const std::uint8_t* from, std::uint64_t bytes)
{
    if (set_.empty())
        return;
    // The range is half open: a pixel set exactly at from + bytes stays.
    const auto first = set_.begin() + (FirstAt(from) - set_.cbegin());
    const auto end = set_.begin() + (FirstAt(from + bytes) - set_.cbegin());
    set_.erase(first, end);
}

void PendingWhiteChannel::Widen(const std::uint8_t* rgb, std::uint8_t* rgbw, std::uint64_t pixels) const
{
    // The row's columns outside the page's hold 0.
    const std::uint64_t column = static_cast<std::uint64_t>(rgb - storage_) % rowBytes_ / 3;
    // Splits the run into left margin, page columns and right margin; it must not cross into the
    // next row. With page columns 10 to 90, 100 pixels from column 0 give before 10, inside 80 and
    // 10 zeroed at the end. A run starting at column 95 gives 0, 0 and the rest zeroed.
    const std::uint64_t before = std::min(pixels, firstColumn_ > column ? firstColumn_ - column : 0);
    const std::uint64_t end = std::max(column, std::min(column + pixels, endColumn_));
    const std::uint64_t inside = end - column > before ? end - column - before : 0;
    std::memset(rgbw, 0, before * 4);
    auto const add = kind_ == kDeferred ? AddDeferredWhiteChannel
        : kind_ == kWithBlack           ? AddWhiteChannel
                                        : AddWhiteChannelWithoutBlack;
    add(rgb + before * 3, rgbw + before * 4, inside);
    std::memset(rgbw + (before + inside) * 4, 0, (pixels - before - inside) * 4);
    // Copied last, so that set pixels override both the computed values and the zeroed margins.
    for (auto it = FirstAt(rgb); it != set_.end() && it->rgb < rgb + pixels * 3; ++it)
        std::memcpy(rgbw + static_cast<std::uint64_t>(it->rgb - rgb) / 3 * 4, it->rgbw.data(), 4);
}

ARasterBand WidenedRows(const ARasterBand& band, UninitializedBytes& storage)
{
    const PendingWhiteChannel* pending = band.GetPendingWhite();
    if (pending == nullptr || band.IsEmpty())
        return band;
    const std::uint64_t width = band.GetWidth();
    const std::uint64_t rows = band.GetHeight();
    // Grows only when too small, so one buffer can serve successive bands.
    if (storage.size() < (rows + 1) * width * 4)
        storage.resize((rows + 1) * width * 4);
    for (std::uint64_t r = 0; r < rows; ++r)
        pending->Widen(band.GetRow(r), storage.data() + r * width * 4, width);
    ARasterBand widened;
    widened.Setup(width, rows, 4, 8, width * 4);
    widened.AttachStorage(storage.data(), 0xFF);
    widened.SetWhiteInfoStorage(band.GetWhiteInfo());
    widened.SetPosition(band.GetPosition());
    widened.SetProgress(band.GetProgress());
    widened.SetWhiteChannelDeferred(pending->GetKind() == PendingWhiteChannel::kDeferred);
    return widened;
}
