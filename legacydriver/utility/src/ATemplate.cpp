/*
 * Owns or borrows a PMTemplateRef, fills it from scratch or from XML, and turns failed printing
 * calls into exceptions. The owned_ flag goes with the pointer and decides whether Drop releases
 * it. ATamselTemplate adds entries and needs a template to be in place first.
 */
#include <legacyutility/ATemplate.h>

#include <string>

namespace classic {

// The call name appears in the message, for example "'PMTemplateCreate()' failure".
void CheckPrintStatus(OSStatus status, char const* call)
{
    if (status == kPMNoError)
        return;
    std::string const message = std::string("'") + call + "()' failure";
    throw AQVException(static_cast<TamselError>(status), message.c_str(), 0, nullptr);
}

ATemplate::ATemplate(PMTemplateRef pmTemplate, bool takeOver) noexcept : template_(pmTemplate), owned_(takeOver) {}

ATemplate::~ATemplate()
{
    Drop();
}

// Resets both fields, so a second call does nothing.
void ATemplate::Drop() noexcept
{
    if (owned_ && template_ != nullptr)
        PMTemplateRelease(template_);
    template_ = nullptr;
    owned_ = false;
}

void ATemplate::Create()
{
    PMTemplateRef made = nullptr;
    CheckPrintStatus(PMTemplateCreate(&made), "PMTemplateCreate");
    // The old template goes only after the new one exists, so a failed creation leaves the object
    // unchanged. ReadXML keeps the same order.
    Drop();
    template_ = made;
    owned_ = true;
}

// Hands over the pointer without releasing it; if it was owned, the caller must now release it.
PMTemplateRef ATemplate::Release() noexcept
{
    PMTemplateRef const out = template_;
    template_ = nullptr;
    owned_ = false;
    return out;
}

void ATemplate::ReadXML(CFDataRef xml)
{
    PMTemplateRef read = nullptr;
    CheckPrintStatus(PMTemplateCreateWithXMLData(xml, &read), "PMTemplateCreateWithXMLData");
    Drop();
    template_ = read;
    owned_ = true;
}

// The caller owns the returned data. Null stands for no template as well as for a failed
// conversion.
CFDataRef ATemplate::GetXML() const
{
    if (template_ == nullptr)
        return nullptr;
    CFDataRef xml = nullptr;
    return PMTemplateCreateXMLData(template_, &xml) == kPMNoError ? xml : nullptr;
}

ATamselTemplate::~ATamselTemplate() = default;

void ATamselTemplate::Add(CFStringRef key, PMValueType valueType, PMConstraintType constraintType)
{
    if (get() == nullptr)
        throw AQVNotReadyException("No template in ATamselTemplate::Add", 0, nullptr);
    CheckPrintStatus(PMTemplateMakeEntry(get(), key, valueType, constraintType), "PMTemplateMakeEntry");
}

}  // namespace classic
