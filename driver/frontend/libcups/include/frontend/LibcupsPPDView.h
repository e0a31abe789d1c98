// The PPD view (queueppd/PPDView.h) over libcups's records of a PPD: the
// driver's side of the option code it shares with the start program.
#ifndef FRONTEND_LIBCUPSPPDVIEW_H
#define FRONTEND_LIBCUPSPPDVIEW_H

#include <queueppd/PPDView.h>

typedef struct ppd_file_s ppd_file_t;

class LibcupsPPDView final : public PPDView {
public:
    // `ppd` is not null and outlives the view.
    explicit LibcupsPPDView(ppd_file_t* ppd) : ppd_(ppd) {}

    char const* DefaultChoice(char const* keyword) const override;
    std::optional<PPDChoiceView> FindChoice(char const* keyword, char const* choice) const override;
    char const* AttributeValue(char const* name, char const* spec) const override;
    std::optional<std::vector<PPDCustomParameter>> CustomParameters(char const* keyword) const override;
    std::vector<PPDPaperSize> PaperSizes() const override;
    std::vector<PPDAttributeView> AttributeList() const override;

private:
    ppd_file_t* ppd_;
};

#endif
