#include "DiscTask/KLDProgressPanel.h"

#include <AppKit/Sheet.h>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace disctask {

KLDProgressPanel::KLDProgressPanel() : title_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setMinimumWidth(260);
    layout->addWidget(bar);
}

void KLDProgressPanel::setTitle(const QString& title)
{
    title_->setText(title);
}

QString KLDProgressPanel::title() const
{
    return title_->text();
}

void KLDProgressPanel::beginSheetModalForWindow(QWidget* window)
{
    appkit::BeginSheet(this, window);
}

void KLDProgressPanel::endSheet()
{
    appkit::EndSheet(this);
}

}  // namespace disctask
