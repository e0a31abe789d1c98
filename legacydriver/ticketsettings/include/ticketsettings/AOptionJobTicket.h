// The top of a job ticket made from CUPS option text: on first need it
// builds a "com.apple.print.JobTicket" ticket and sends every option to the
// sub-ticket its key belongs to. An option that fails to decode is dropped;
// the others still arrive.
#ifndef TICKETSETTINGS_AOPTIONJOBTICKET_H
#define TICKETSETTINGS_AOPTIONJOBTICKET_H

#include <ticketsettings/AOptionTicket.h>

#include <string>

namespace classic {

class AOptionJobTicket : public AOptionTicket {
public:
    // A job ticket (one reference) holding a copy of the option text, as
    // CUPS writes it (values quoted and escaped); null for a null text.
    static AOptionJobTicket* Create(char const* optionText);

    void BuildTicket() override;
    // Places the option by its key: printer-info keys into the printer-info
    // sub-ticket, print-settings keys and keys without "com." into the print
    // settings, the paper-info sub-ticket name under the print settings,
    // anything else into the job ticket itself; then copies printer-info,
    // document and job-info items into the print settings.
    void DecodeChild(IEntityDecoder& decoder, CFStringRef key, int type) override;

protected:
    AOptionJobTicket(CFStringRef name, int type) : AOptionTicket(name, type) {}

private:
    void CopyIntoPrintSettings(PMTicketRef from, CFStringRef key);

    std::string optionText_;
};

}  // namespace classic

#endif
