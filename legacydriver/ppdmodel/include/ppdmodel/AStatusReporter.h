// The status reporter of one validation pass: every message with a copy of
// the context stack it arrived in. A message prints as one line: its text,
// " for " and the innermost context, then " of " and each outer one.
#ifndef PPDMODEL_ASTATUSREPORTER_H
#define PPDMODEL_ASTATUSREPORTER_H

#include <ppdmodel/IStatusReporter.h>

#include <vector>

namespace PPD {

class AStatusReporter : public IStatusReporter {
public:
    struct Message {
        AQVString fText;
        std::vector<AQVString> fContext;  // outermost first

        void Print(MessagePrinter printer) const;
    };

    AStatusReporter() = default;
    ~AStatusReporter() override;

    void AddMessage(AQVString const& text) override;
    void PushContext(AQVString const& name) override;
    void PopContext() override;
    void ForEachMessage(MessagePrinter printer) const override;

    void ClearMessages() noexcept;

private:
    std::vector<Message> fMessages;
    std::vector<AQVString> fContext;  // outermost first
};

}  // namespace PPD

#endif
