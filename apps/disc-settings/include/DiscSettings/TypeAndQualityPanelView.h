// The media type and quality panel's view: a pop-up of choices for the
// media type, the quality and the colour mode. A choice the print dialog
// refuses (a conflict) puts the pop-up back on the option's current choice.
#ifndef TRV_DISCSETTINGS_TYPEANDQUALITYPANELVIEW_H
#define TRV_DISCSETTINGS_TYPEANDQUALITYPANELVIEW_H

#include <QWidget>

#include <memory>
#include <vector>

#include "DiscSettings/TRVTypeAndQualityPDE.h"

class QComboBox;

namespace discsettings {

class TypeAndQualityPanelView : public QWidget {
public:
    // The panel must outlive the view.
    explicit TypeAndQualityPanelView(TRVTypeAndQualityPDE* panel, QWidget* parent = nullptr);

    // The pop-up of an option ("MediaType", "OutputMode", "TRVColorMode").
    QComboBox* popUp(const QString& keyword) const;
    // The pop-ups show the options' current choices.
    void refresh();
    // The user picks the choice at `index` of the option's pop-up.
    void choose(const QString& keyword, int index);

private:
    struct Row {
        QString keyword;
        std::shared_ptr<TRVPPDOption> option;
        QComboBox* popUp;
    };
    TRVTypeAndQualityPDE* panel_;
    std::vector<Row> rows_;
};

}  // namespace discsettings

#endif
