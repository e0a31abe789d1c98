// The translucent view over the printer list while the lists load: a white
// wash with one centred grey status line.
#ifndef SELECTORWINDOW_LOADINGOVERLAY_H
#define SELECTORWINDOW_LOADINGOVERLAY_H

#include <QString>
#include <QWidget>

class QLabel;

namespace selector {

class LoadingOverlay : public QWidget {
public:
    // The tag the window finds the overlay by.
    static constexpr int kTag = 99999;

    explicit LoadingOverlay(QWidget* parent = nullptr);
    QString statusText() const;
    void setStatusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tileComponents();
    QLabel* message_;
};

}  // namespace selector

#endif
