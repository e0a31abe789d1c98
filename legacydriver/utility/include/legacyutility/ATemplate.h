// The older library's job-template wrapper over the printing system's
// template: entries, their XML form, and hand-over of the reference.
#ifndef LEGACYUTILITY_ATEMPLATE_H
#define LEGACYUTILITY_ATEMPLATE_H

#include <legacyutility/ClassicTypes.h>

#include <PrintCore/PMTemplate.h>

namespace classic {

// Raises AQVException with the status as code and "'CALL' failure" as
// message unless the status is 0.
void CheckPrintStatus(OSStatus status, char const* call);

class ATemplate {
public:
    ATemplate() = default;
    // Over the caller's template; with `takeOver` the wrapper owns the reference.
    ATemplate(PMTemplateRef pmTemplate, bool takeOver) noexcept;
    ATemplate(ATemplate const&) = delete;
    ATemplate& operator=(ATemplate const&) = delete;
    virtual ~ATemplate();

    // Makes an empty template of the wrapper's own (releasing one it owned).
    void Create();
    PMTemplateRef get() const noexcept { return template_; }
    // Hands out the reference; the wrapper keeps none.
    PMTemplateRef Release() noexcept;

    // The template takes the XML's entries (a template of the wrapper's own
    // replaces the former one).
    void ReadXML(CFDataRef xml);
    // A new XML form the caller releases, or null without a template.
    CFDataRef GetXML() const;

private:
    void Drop() noexcept;

    PMTemplateRef template_ = nullptr;
    bool owned_ = false;
};

class ATamselTemplate : public ATemplate {
public:
    using ATemplate::ATemplate;
    ~ATamselTemplate() override;
    void Add(CFStringRef key, PMValueType valueType, PMConstraintType constraintType);
};

}  // namespace classic

#endif
