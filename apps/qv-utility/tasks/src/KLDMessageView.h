// The task area's message: one centred line of grey text on white, with
// optional one-point edges in a border grey.
#ifndef TRV_QVUTILITY_TASKS_KLDMESSAGEVIEW_H
#define TRV_QVUTILITY_TASKS_KLDMESSAGEVIEW_H

#include <QLabel>
#include <QWidget>

namespace kld::utility {

class KLDMessageView : public QWidget {
public:
    // Edges drawn in the border colour.
    enum Border : unsigned short { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

    explicit KLDMessageView(QWidget* parent = nullptr);

    QString statusText() const { return message_->text(); }
    void setStatusText(const QString& text);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    unsigned short borders() const { return borders_; }
    void setBorders(unsigned short borders)
    {
        borders_ = borders;
        update();
    }
    void setBorderColor(double grey)
    {
        borderColor_ = grey;
        update();
    }
    QLabel* label() const { return message_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tileComponents();

    QLabel* message_;
    double borderColor_ = 1.0 / 3.0;
    long tag_ = 0;
    unsigned short borders_ = 0;
};

// A background for a row of buttons: the stretched "ButtonsHolderSpacer"
// image.
class KLDButtonsHolderView : public QWidget {
public:
    explicit KLDButtonsHolderView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace kld::utility

#endif
