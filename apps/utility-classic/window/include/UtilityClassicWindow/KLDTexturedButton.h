// A button drawn from the application's images: the push style from a left
// cap, a stretched centre and a right cap, the toggle style from one of four
// whole images; any other style code draws the ordinary button.
#ifndef TRV_UTILITYCLASSICWINDOW_KLDTEXTUREDBUTTON_H
#define TRV_UTILITYCLASSICWINDOW_KLDTEXTUREDBUTTON_H

#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace kldclassic {

// Where the push style draws its parts in a button `width` wide, in
// points from the top left; a missing cap (width 0) is not drawn.
struct TexturedPushLayout {
    QRect left, centre, right;
};
TexturedPushLayout PushLayout(int width, int leftWidth, int leftHeight, int rightWidth, int rightHeight,
                              int centreHeight);

class KLDTexturedButton : public QPushButton {
public:
    enum StyleCode { kStyleNone = 0, kStylePush = 1, kStyleToggle = 2 };
    explicit KLDTexturedButton(const QString& title = {}, QWidget* parent = nullptr);

    // Role name ("PushButtonLeft", "ToggleButtonOn"...) to the name of an
    // image of the application's bundle; roles without a readable image
    // are left out.
    void setStyleCode(int code, const QMap<QString, QString>& attributes);
    // The same with the images themselves (null images are left out).
    void setStyleImages(int code, const QMap<QString, QImage>& images);
    int styleCode() const { return styleCode_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPush();
    void paintToggle();
    void paintInterior();

    int styleCode_ = kStyleNone;
    QMap<QString, QImage> images_;
};

}  // namespace kldclassic

#endif
