#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace torvel {

// The rate card's sparkline: one open polyline through the samples, 4 pixels clear of the top
// and bottom edges, scaled to the largest sample.
class SparkLine : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList samples READ samples WRITE setSamples NOTIFY samplesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int repaints READ repaints NOTIFY repainted)
public:
    explicit SparkLine(QQuickItem *parent = nullptr);

    QVariantList samples() const;
    // Repaints only when the number of samples changes or the last sample differs.
    void setSamples(const QVariantList &samples);
    QColor color() const { return _color; }
    void setColor(const QColor &c);
    int repaints() const { return _repaints; }

    void paint(QPainter *painter) override;

    // The polyline's points for the given samples and size.
    static std::vector<QPointF> points(const std::vector<double> &samples, qreal width, qreal height);
    // Whether a new sample list needs a repaint after the previous one.
    static bool shouldRepaint(const std::vector<double> &previous, const std::vector<double> &next);

Q_SIGNALS:
    void samplesChanged();
    void colorChanged();
    void repainted();

private:
    std::vector<double> _samples;
    QColor _color{0x7C, 0x3A, 0xED};
    int _repaints = 0;
};

} // namespace torvel
