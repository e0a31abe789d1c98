/*
 * Answers queries about a PPD from the records libcups built when it opened the file. Lookups by
 * keyword or name return null or no value when the PPD has no such entry, while the list methods
 * build a new vector on each call. Plain char pointers returned here point into the PPD's records,
 * so they must not be used after it is closed.
 */
#include <frontend/LibcupsPPDView.h>

#include <cups/ppd.h>

char const* LibcupsPPDView::DefaultChoice(char const* keyword) const
{
    ppd_option_t* const option = ppdFindOption(ppd_, keyword);
    return option != nullptr ? option->defchoice : nullptr;
}

std::optional<PPDChoiceView> LibcupsPPDView::FindChoice(char const* keyword, char const* choice) const
{
    ppd_option_t* const option = ppdFindOption(ppd_, keyword);
    ppd_choice_t* const found = option != nullptr ? ppdFindChoice(option, choice) : nullptr;
    if (found == nullptr)
        return std::nullopt;
    return PPDChoiceView{found->choice, found->code != nullptr ? found->code : ""};
}

char const* LibcupsPPDView::AttributeValue(char const* name, char const* spec) const
{
    ppd_attr_t* const attribute = ppdFindAttr(ppd_, name, spec);
    return attribute != nullptr ? attribute->value : nullptr;
}

std::optional<std::vector<PPDCustomParameter>> LibcupsPPDView::CustomParameters(char const* keyword) const
{
    ppd_coption_t* const custom = ppdFindCustomOption(ppd_, keyword);
    // No value means the keyword has no custom option; an empty list means one without parameters.
    if (custom == nullptr)
        return std::nullopt;
    std::vector<PPDCustomParameter> parameters;
    // The walk moves the array's own cursor, so the body must not iterate custom->params again.
    for (auto* param = static_cast<ppd_cparam_t*>(cupsArrayFirst(custom->params)); param != nullptr;
         param = static_cast<ppd_cparam_t*>(cupsArrayNext(custom->params))) {
        PPDCustomParameter parameter;
        parameter.name = param->name;
        parameter.integer = param->type == PPD_CUSTOM_INT;
        // The limits are unions, so custom_int is read only when the type says integer.
        if (parameter.integer) {
            parameter.least = param->minimum.custom_int;
            parameter.most = param->maximum.custom_int;
        }
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

std::vector<PPDPaperSize> LibcupsPPDView::PaperSizes() const
{
    std::vector<PPDPaperSize> sizes;
    for (int i = 0; i < ppd_->num_sizes; ++i)
        sizes.push_back(PPDPaperSize{ppd_->sizes[i].name, ppd_->sizes[i].width, ppd_->sizes[i].length});
    return sizes;
}

std::vector<PPDAttributeView> LibcupsPPDView::AttributeList() const
{
    std::vector<PPDAttributeView> list;
    for (int i = 0; i < ppd_->num_attrs; ++i) {
        ppd_attr_t const* const attribute = ppd_->attrs[i];
        // Unlike in AttributeValue, a null value becomes empty text here.
        list.push_back({attribute->name, attribute->spec, attribute->value != nullptr ? attribute->value : ""});
    }
    return list;
}
