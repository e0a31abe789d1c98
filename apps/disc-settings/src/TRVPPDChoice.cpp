/*
 * Wraps a CUPS choice and decodes the fixed-size text fields of PPD structures. The wrapper keeps
 * only a pointer, so the PPD file must stay open while it is used.
 */
#include "DiscSettings/TRVPPDChoice.h"

#include <QStringDecoder>

#include <cstring>

namespace discsettings {

QString ASCIIField(const char* field, size_t size)
{
    // The bounded length keeps the read inside the array even when no terminator is present.
    const size_t length = strnlen(field, size);
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(field[i]) > 0x7f)
            return {};
    return QString::fromLatin1(field, static_cast<qsizetype>(length));
}

QString UTF8Field(const char* field, size_t size)
{
    const size_t length = strnlen(field, size);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(field, static_cast<qsizetype>(length)));
    if (decoder.hasError())
        return {};
    // Null is kept for invalid UTF-8, so an empty field has to come back as empty but not null.
    return text.isNull() ? QStringLiteral("") : text;
}

std::shared_ptr<TRVPPDChoice> TRVPPDChoice::choiceWithPPDChoice(ppd_choice_t* choice)
{
    return choice ? std::make_shared<TRVPPDChoice>(choice) : nullptr;
}

TRVPPDChoice::TRVPPDChoice(ppd_choice_t* choice) : choice_(choice) {}

QString TRVPPDChoice::choiceName() const
{
    return ASCIIField(choice_->choice, sizeof choice_->choice);
}

QString TRVPPDChoice::choiceText() const
{
    return UTF8Field(choice_->text, sizeof choice_->text);
}

}  // namespace discsettings
