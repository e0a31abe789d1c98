/*
 * Collects messages together with the context names open when they were added. AStatusScope pushes
 * a name on construction and pops it on destruction, so nested checks build up the context stack,
 * and the reporter must outlive its scopes. Printing later hands the joined lines to a printer
 * function.
 */
#include <ppdmodel/AStatusReporter.h>

namespace PPD {

AStatusScope::AStatusScope(IStatusReporter& reporter, AQVString const& name) : fReporter(&reporter)
{
    fReporter->PushContext(name);
}

AStatusScope::~AStatusScope()
{
    fReporter->PopContext();
}

AStatusReporter::~AStatusReporter()
{
    fContext.clear();
    ClearMessages();
}

void AStatusReporter::AddMessage(AQVString const& text)
{
    fMessages.push_back(Message{text, fContext});
}

void AStatusReporter::PushContext(AQVString const& name)
{
    fContext.push_back(name);
}

void AStatusReporter::PopContext()
{
    if (!fContext.empty())
        fContext.pop_back();
}

void AStatusReporter::ForEachMessage(MessagePrinter printer) const
{
    for (Message const& message : fMessages)
        message.Print(printer);
}

void AStatusReporter::ClearMessages() noexcept
{
    fMessages.clear();
}

void AStatusReporter::Message::Print(MessagePrinter printer) const
{
    // A message recorded outside every context prints as its text alone.
    AQVString line(fText);
    // Innermost context first: "T" recorded inside "UI: X" and then "Option: Y" prints as "T for
    // Option: Y of UI: X".
    for (auto context = fContext.rbegin(); context != fContext.rend(); ++context) {
        line.Append(context == fContext.rbegin() ? " for " : " of ");
        line.Append(*context);
    }
    printer(line);
}

}  // namespace PPD
