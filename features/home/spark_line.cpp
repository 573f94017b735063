#include "features/home/spark_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace torvel {

SparkLine::SparkLine(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QVariantList SparkLine::samples() const
{
    QVariantList out;
    for (double s : _samples)
        out << s;
    return out;
}

bool SparkLine::shouldRepaint(const std::vector<double> &previous, const std::vector<double> &next)
{
    if (previous.size() != next.size())
        return true;
    return !previous.empty() && !next.empty() && previous.back() != next.back();
}

void SparkLine::setSamples(const QVariantList &samples)
{
    std::vector<double> next;
    next.reserve(std::size_t(samples.size()));
    for (const QVariant &v : samples)
        next.push_back(v.toDouble());
    const bool repaint = shouldRepaint(_samples, next);
    _samples = std::move(next);
    emit samplesChanged();
    if (repaint)
        update();
}

void SparkLine::setColor(const QColor &c)
{
    if (_color == c)
        return;
    _color = c;
    emit colorChanged();
    update();
}

std::vector<QPointF> SparkLine::points(const std::vector<double> &samples, qreal width, qreal height)
{
    std::vector<QPointF> out;
    if (samples.empty())
        return out;
    const double top = std::max(1.0, *std::max_element(samples.begin(), samples.end()));
    const double span = samples.size() > 1 ? double(samples.size() - 1) : 1.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = double(i) * width / span;
        const double y = height - (samples[i] / top) * (height - 8) - 4;
        out.emplace_back(x, y);
    }
    return out;
}

void SparkLine::paint(QPainter *painter)
{
    ++_repaints;
    emit repainted();
    const auto pts = points(_samples, width(), height());
    if (pts.empty())
        return;
    QPainterPath path(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    QPen pen(_color, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

} // namespace torvel
