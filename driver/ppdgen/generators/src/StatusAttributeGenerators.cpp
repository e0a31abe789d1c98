// The print system's vocabulary of the printer's supplies and states: one
// marker attribute per cartridge colour, one reason statement per vendor
// printer-state reason with its message in every language of the PPD.
#include "APPDGenericGenerators.h"
#include "APPDIPPReason.h"

#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDPrinterInfo.h>

#include <status/IIPPReason.h>

#include <map>

namespace PPDGeneration {

namespace {

// Turns the printer description's supplies and state reasons into PPD statements. Both classes are
// registered by name during static initialization and then run on one list entry, from which the
// keyword and the other shared parts are computed. The first writes one attribute for each pair of
// a map. The second takes a list of counted references, builds a statement from each reason worth
// sending and gives the references back on every path out. Either stops at the first statement
// that cannot be written, so the ones before it stay in the document.
class APPDMarkerAttributesGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        std::map<AQVString, AQVString> markers;
        GetContext()->GetPrinterInfo()->GetMarkers(markers);
        AQVString const name = ComputeName();
        AQVString const value = ComputeValue();
        int const valueKind = ComputeValueKind();
        AQVString comment = ComputeComment();
        for (auto const& [code, userName] : markers) {
            if (!WriteAttribute(name, value, code, userName, valueKind, comment)) {
                return false;
            }
            // The entry's comment belongs above the first marker only; the map gives the markers
            // in the order of their codes.
            comment.Clear();
        }
        return true;
    }
};

class APPDIPPReasonAttributesGenerator : public APPDGenericAttributesGenerator {
public:
    bool Generate() override
    {
        std::vector<IIPPReason*> reasons;
        GetContext()->GetPrinterInfo()->GetIPPReasons(reasons);
        bool ok = true;
        try {
            ok = WriteReasons(reasons);
        } catch (...) {
            // The vector holds raw pointers, so an exception from building or writing a statement
            // must not skip their release.
            ReleaseAll(reasons);
            throw;
        }
        ReleaseAll(reasons);
        return ok;
    }

private:
    static void ReleaseAll(std::vector<IIPPReason*>& reasons)
    {
        for (IIPPReason* reason : reasons) {
            if (reason != nullptr) {
                reason->Release();
            }
        }
        reasons.clear();
    }

    bool WriteReasons(std::vector<IIPPReason*> const& reasons)
    {
        AQVString const name = ComputeName();
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            IIPPReason* reason = reasons[i];
            // Null elements are tolerated here just as ReleaseAll tolerates them; a skipped reason
            // is not a failure.
            if (reason == nullptr || reason->HasNoMessage() || !reason->ShouldBeSent()) {
                continue;
            }
            std::vector<AQVString> messages;
            if (!reason->GetMessageTextPrefix().IsEmpty()) {
                // The prefix alone chooses the form: with one, the message has three parts in
                // reading order; without, it is the text alone.
                messages = {reason->GetMessageTextPrefix(), reason->GetMessageText(), reason->GetMessageTextSuffix()};
            } else {
                messages = {reason->GetMessageText()};
            }
            AQVString const comment = i == 0 ? ComputeComment() : AQVString();
            IPPDAttribute* statement =
                APPDIPPReason::Create(name, reason->GetKeyword(), AQVString(), messages, comment);
            if (statement == nullptr) {
                return false;
            }
            bool const written = WriteAttributeObject(statement);
            // The reference from Create is dropped before the outcome is tested, so a refused
            // statement is released as well.
            statement->Release();
            if (!written) {
                return false;
            }
        }
        return true;
    }
};

[[maybe_unused]] bool const kStatusAttributeGeneratorsRegistered = [] {
    // The string must equal the "generator" value of the entries meant for this class.
    RegisterGenerator("APPDMarkerAttributesGenerator", &MakeGenerator<APPDMarkerAttributesGenerator>);
    RegisterGenerator("APPDIPPReasonAttributesGenerator", &MakeGenerator<APPDIPPReasonAttributesGenerator>);
    return true;
}();

}  // namespace

}  // namespace PPDGeneration
