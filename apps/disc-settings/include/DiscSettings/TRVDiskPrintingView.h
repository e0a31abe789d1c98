// The picture of a disc with the printable ring between the inner and the
// outer clipping diameter showing a pattern. The diameters' range maps to
// the smallest and the largest ring the disc picture allows.
#ifndef TRV_DISCSETTINGS_TRVDISKPRINTINGVIEW_H
#define TRV_DISCSETTINGS_TRVDISKPRINTINGVIEW_H

#include <QImage>
#include <QWidget>

namespace discsettings {

class TRVDiskPrintingView : public QWidget {
public:
    // Radii in points of the disc picture's hub edge and outer edge.
    static constexpr double kBackgroundInnerRadiusPix = 9.7;
    static constexpr double kBackgroundOuterRadiusPix = 67.5;

    explicit TRVDiskPrintingView(QWidget* parent = nullptr);

    void setBackground(const QImage& image) { background_ = image; }
    const QImage& background() const { return background_; }
    void setPattern(const QImage& image) { pattern_ = image; }
    const QImage& pattern() const { return pattern_; }
    void setInnerDiameter(double diameter) { innerDiameter_ = diameter; }
    double innerDiameter() const { return innerDiameter_; }
    void setOuterDiameter(double diameter) { outerDiameter_ = diameter; }
    double outerDiameter() const { return outerDiameter_; }
    // The range must be wider than one value.
    void setMinDiameter(double diameter) { minDiameter_ = diameter; }
    double minDiameter() const { return minDiameter_; }
    void setMaxDiameter(double diameter) { maxDiameter_ = diameter; }
    double maxDiameter() const { return maxDiameter_; }

    // The diameter in points of a ring of that diameter: 19.4 at the minimum,
    // 135 at the maximum.
    double pixelDiameter(double diameter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background_;
    QImage pattern_;
    double innerDiameter_ = 0;
    double outerDiameter_ = 0;
    double minDiameter_ = 0;
    double maxDiameter_ = 0;
};

}  // namespace discsettings

#endif
