/*
 * Reads the printer's status byte out of its device ID string and looks it up in a configured list
 * of refused states. The lookup picks a checker by name, has it refresh its cached state, then
 * takes the first matching entry; an empty answer means no match, an unknown checker name or an
 * unreadable state.
 */
#include "DiscTask/KLDDeviceStateChecker.h"

#include <KLDCommonLib/KLDFunctions.h>

#include <QVariantMap>

namespace disctask {

std::unique_ptr<KLDDeviceStateChecker> KLDDeviceStateChecker::checkerWithClassName(const QString& name,
                                                                                   KLDPrinterConnection* connection)
{
    if (name == QLatin1String(kStatusFieldCheckerName))
        return std::make_unique<KLDDeviceStateChecker>(connection);
    return nullptr;
}

std::optional<int> KLDDeviceStateChecker::StatusFieldState(const std::string& deviceID)
{
    // The last two of the 16 characters after ";S:" are read as one hex byte. With the marker at
    // index 10 the digits sit at 27 and 28, so the string needs at least 29 characters; '1' and
    // 'A' give 1 * 16 + 10 = 26.
    const std::size_t field = deviceID.find(";S:");
    if (field == std::string::npos || deviceID.size() < field + 3 + 16)
        return std::nullopt;
    const int high = kld::HexDigitValue(deviceID[field + 3 + 14]);
    const int low = kld::HexDigitValue(deviceID[field + 3 + 15]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

bool KLDDeviceStateChecker::updateStateInfo()
{
    const auto deviceID = connection_ ? connection_->deviceIDString() : std::nullopt;
    state_ = deviceID ? StatusFieldState(*deviceID) : std::nullopt;
    return state_.has_value();
}

std::optional<KLDDeviceStateAnswer>
KLDDeviceStateTool::checkDeviceStateWithCheckerClass(const QString& name, KLDPrinterConnection* connection,
                                                     const QVariantList& states,
                                                     const std::function<QString(const QString&)>& localize)
{
    auto checker = KLDDeviceStateChecker::checkerWithClassName(name, connection);
    if (!checker || !checker->updateStateInfo())
        return std::nullopt;
    for (const QVariant& entry : states) {
        const QVariantMap refused = entry.toMap();
        bool ok = false;
        // Entries spell the state in hex, so "1A" matches 26; text that does not parse is skipped.
        const int state = refused.value(QStringLiteral("state")).toString().toInt(&ok, 16);
        if (!ok || state != *checker->printerState())
            continue;
        KLDDeviceStateAnswer answer;
        if (refused.contains(QStringLiteral("title")))
            answer.title = localize(refused.value(QStringLiteral("title")).toString());
        if (refused.contains(QStringLiteral("message")))
            answer.message = localize(refused.value(QStringLiteral("message")).toString());
        return answer;
    }
    return std::nullopt;
}

}  // namespace disctask
