/*
 * Shows a title over a progress bar as a sheet on a window. The two controller methods at the end
 * tie such a panel to a tool thread: one keeps it and prepares the callback that takes it down,
 * the other hands it back.
 */
#include "DiscTask/KLDProgressPanel.h"

#include "DiscTask/KLDToolThread.h"

#include <AppKit/Sheet.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace disctask {

KLDProgressPanel::KLDProgressPanel() : title_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    auto* bar = new QProgressBar(this);
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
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

void KLDToolThreadController::setProgressPanel(KLDProgressPanel* panel)
{
    panel_ = panel;
    // The QPointer turns null if the panel is deleted first, and the callback then does nothing.
    // deleteLater leaves the deletion to the event loop.
    endPanel_ = [kept = QPointer<KLDProgressPanel>(panel)] {
        if (kept) {
            kept->endSheet();
            kept->deleteLater();
        }
    };
}

KLDProgressPanel* KLDToolThreadController::progressPanel() const
{
    return static_cast<KLDProgressPanel*>(panel_.data());
}

}  // namespace disctask
