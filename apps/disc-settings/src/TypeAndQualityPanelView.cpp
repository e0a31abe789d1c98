/*
 * Shows three of the panel's options as labelled pop-ups and writes the user's picks back. A pick
 * goes through choose(), which asks the option to validate it before setting it, and refresh()
 * then makes the pop-ups follow the options. The options hold the truth, so a refused pick jumps
 * back to the old one.
 */
#include "DiscSettings/TypeAndQualityPanelView.h"

#include "DiscSettings/TRVAppendColonTransformer.h"

#include <QComboBox>
#include <QFormLayout>

namespace discsettings {

TypeAndQualityPanelView::TypeAndQualityPanelView(TRVTypeAndQualityPDE* panel, QWidget* parent)
    : QWidget(parent), panel_(panel)
{
    auto* layout = new QFormLayout(this);
    const std::pair<const char*, std::shared_ptr<TRVPPDOption>> options[] = {{"MediaType", panel_->MediaType()},
                                                                             {"OutputMode", panel_->OutputMode()},
                                                                             {"TRVColorMode", panel_->TRVColorMode()}};
    for (const auto& [keyword, option] : options) {
        auto* popUp = new QComboBox(this);
        // Items are added in the order of choices(), so an item's index is also the choice's index
        // in choose(). The choice name stored as item data is what refresh() searches for.
        for (const auto& choice : option->choices())
            popUp->addItem(choice->choiceText(), choice->choiceName());
        const QString name = QString::fromLatin1(keyword);
        connect(popUp, &QComboBox::activated, this, [this, name](int index) { choose(name, index); });
        layout->addRow(TRVAppendColonTransformer().transformedValue(option->optionText()).toString(), popUp);
        rows_.push_back({name, option, popUp});
    }
    refresh();
}

QComboBox* TypeAndQualityPanelView::popUp(const QString& keyword) const
{
    for (const Row& row : rows_)
        if (row.keyword == keyword)
            return row.popUp;
    return nullptr;
}

void TypeAndQualityPanelView::refresh()
{
    for (const Row& row : rows_) {
        const auto current = row.option->currentChoice();
        // Index -1 leaves the pop-up blank when an option has no current choice.
        row.popUp->setCurrentIndex(current ? row.popUp->findData(current->choiceName()) : -1);
    }
}

void TypeAndQualityPanelView::choose(const QString& keyword, int index)
{
    // An index outside the choices changes nothing.
    for (const Row& row : rows_) {
        if (row.keyword != keyword || index < 0 || static_cast<size_t>(index) >= row.option->choices().size())
            continue;
        const auto choice = row.option->choices()[static_cast<size_t>(index)];
        if (row.option->validateCurrentChoice(&choice, nullptr))
            row.option->setCurrentChoice(choice);
    }
    refresh();
}

}  // namespace discsettings
