#include "controls/kit_items.h"

#include "controls/torvel_colors.h"

#include <QFile>
#include <QImageReader>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QPainter>
#include <QSGImageNode>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <vector>

namespace torvel {

namespace {

QPainterPath roundedPath(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// One horizontal then vertical box-blur pass over the alpha channel (premultiplied image).
void boxBlur(QImage &img, int radius)
{
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(o))[i]
                                  : reinterpret_cast<QRgb *>(img.scanLine(i))[o];
            };
            for (int i = 0; i < inner; ++i)
                line[i] = qAlpha(px(i));
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            for (int i = 0; i < inner; ++i) {
                const int a = sum / window;
                px(i) = qRgba(0, 0, 0, a);
                sum += line[std::min(i + radius + 1, inner - 1)] - line[std::max(i - radius, 0)];
            }
        }
    };
    pass(true);
    pass(false);
}

// Renders an SVG glyph alone, then tints it; drawn at the device's scale so it stays sharp.
void paintTintedGlyph(QPainter *painter, QSvgRenderer &renderer, const QSizeF &size, const QColor &color)
{
    if (!renderer.isValid())
        return;
    const qreal dpr = painter->device()->devicePixelRatioF() * painter->transform().m11();
    QImage img(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), size), img);
}

} // namespace

QImage loadKitImage(const QUrl &url)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        path = url.toString();
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    return reader.read();
}

void paintCovering(QPainter *painter, const QImage &image, const QRectF &target, qreal radius)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0)
        painter->setClipPath(roundedPath(target, radius));
    const QSizeF src = image.size();
    const qreal scale = std::max(target.width() / src.width(), target.height() / src.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    const QRectF source((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter->drawImage(target, image, source);
}

// ---- KitPaintedItem

KitPaintedItem::KitPaintedItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void KitPaintedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *KitPaintedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty() || !window()) {
        delete node;
        return nullptr;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(dpr, dpr);
        paint(&painter);
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
    }
    node->setTexture(window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    node->setRect(QRectF(0, 0, width(), height()));
    node->setFiltering(QSGTexture::Linear);
    return node;
}

// ---- TorvelGradient

TorvelGradient::TorvelGradient(QQuickItem *parent) : KitPaintedItem(parent)
{
    connect(TorvelColors::instance(), &TorvelColors::changed, this, [this] { update(); });
}

void TorvelGradient::setKind(Kind kind)
{
    setPainted(_kind, kind, &TorvelGradient::changed);
}

void TorvelGradient::setRadius(qreal radius)
{
    setPainted(_radius, radius, &TorvelGradient::changed);
}

void TorvelGradient::paint(QPainter *painter)
{
    const QRectF r(0, 0, width(), height());
    if (r.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QBrush brush;
    switch (_kind) {
    case Brand: {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setStops(TorvelColors::instance()->palette().brandStops());
        brush = g;
        break;
    }
    case BackgroundRadial: {
        // Centre (0.75, -0.85) in alignment coordinates, radius 1.05 of the shorter side.
        const QPointF centre(r.width() / 2 * (1 + 0.75), r.height() / 2 * (1 - 0.85));
        QRadialGradient g(centre, 1.05 * std::min(r.width(), r.height()));
        g.setColorAt(0.0, QColor::fromRgba(0xFFEDE3FF));
        g.setColorAt(0.62, QColor::fromRgba(0xFFFDFCFF));
        g.setColorAt(1.0, QColor::fromRgba(0xFFFDFCFF));
        brush = g;
        break;
    }
    case BackgroundLinear: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, QColor::fromRgba(0xFFFBFAFF));
        g.setColorAt(1.0, QColor::fromRgba(0xFFF4F2FB));
        brush = g;
        break;
    }
    }
    painter->setBrush(brush);
    if (_radius > 0)
        painter->drawPath(roundedPath(r, _radius));
    else
        painter->drawRect(r);
}

// ---- TorvelShadow

TorvelShadow::TorvelShadow(QQuickItem *parent) : KitPaintedItem(parent) {}

void TorvelShadow::setColor(const QColor &c)
{
    setPainted(_color, c, &TorvelShadow::changed);
}

void TorvelShadow::setRadius(qreal r)
{
    setPainted(_radius, r, &TorvelShadow::changed, [this] { _cache = {}; });
}

void TorvelShadow::setBlur(qreal b)
{
    setPainted(_blur, b, &TorvelShadow::changed, [this] { _cache = {}; });
}

void TorvelShadow::setOffsetY(qreal o)
{
    setPainted(_offsetY, o, &TorvelShadow::changed, [this] { _cache = {}; });
}

void TorvelShadow::paint(QPainter *painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    const qreal m = _blur;
    const QRectF shape(m, m + _offsetY, width() - 2 * m, height() - 2 * m - _offsetY);
    if (size.isEmpty() || shape.width() <= 0 || shape.height() <= 0)
        return;
    if (_cache.isNull() || _cacheSize != size) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPath(roundedPath(shape, _radius));
        }
        // Three box passes approximate a gaussian whose spread is the requested blur.
        const int pass = std::max(1, int(m / 3));
        for (int i = 0; i < 3; ++i)
            boxBlur(img, pass);
        _cache = img;
        _cacheSize = size;
    }
    QImage tinted(_cache.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, _cache);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), QColor(_color.red(), _color.green(), _color.blue()));
    }
    painter->setOpacity(_color.alphaF());
    painter->drawImage(QPointF(0, 0), tinted);
}

// ---- TorvelRoundedImage

TorvelRoundedImage::TorvelRoundedImage(QQuickItem *parent) : KitPaintedItem(parent)
{
}

void TorvelRoundedImage::setSource(const QUrl &url)
{
    setPainted(_source, url, &TorvelRoundedImage::sourceChanged, [this] { _image = loadKitImage(_source); });
}

void TorvelRoundedImage::setRadius(qreal r)
{
    setPainted(_radius, r, &TorvelRoundedImage::changed);
}

void TorvelRoundedImage::paint(QPainter *painter)
{
    paintCovering(painter, _image, QRectF(0, 0, width(), height()), _radius);
}

// ---- TorvelArc

TorvelArc::TorvelArc(QQuickItem *parent) : KitPaintedItem(parent) {}

void TorvelArc::setColor(const QColor &c)
{
    setPainted(_color, c, &TorvelArc::changed);
}

void TorvelArc::setLineWidth(qreal w)
{
    setPainted(_lineWidth, w, &TorvelArc::changed);
}

void TorvelArc::setSpan(qreal degrees)
{
    setPainted(_span, degrees, &TorvelArc::changed);
}

void TorvelArc::paint(QPainter *painter)
{
    const qreal half = _lineWidth / 2;
    const QRectF r(half, half, width() - _lineWidth, height() - _lineWidth);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawArc(r, 90 * 16, int(-_span * 16));
}

// ---- TorvelIcon

TorvelIcon::TorvelIcon(QQuickItem *parent) : KitPaintedItem(parent)
{
    setImplicitSize(_size, _size);
}

void TorvelIcon::setName(const QString &name)
{
    setPainted(_name, name, &TorvelIcon::changed, [this] {
        _ready = !_name.isEmpty() && QFile::exists(QStringLiteral(":/assets/icons/") + _name + QStringLiteral(".svg"));
    });
}

void TorvelIcon::setColor(const QColor &c)
{
    setPainted(_color, c, &TorvelIcon::changed);
}

void TorvelIcon::setSize(qreal s)
{
    setPainted(_size, s, &TorvelIcon::changed, [this] { setImplicitSize(_size, _size); });
}

void TorvelIcon::paint(QPainter *painter)
{
    if (!_ready || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/") + _name + QStringLiteral(".svg"));
    paintTintedGlyph(painter, renderer, QSizeF(width(), height()), _color);
}

// ---- TorvelPathIcon

TorvelPathIcon::TorvelPathIcon(QQuickItem *parent) : KitPaintedItem(parent)
{
    setImplicitSize(24, 24);
}

void TorvelPathIcon::setPath(const QString &path)
{
    setPainted(_path, path, &TorvelPathIcon::changed, [this] {
        _document = _path.isEmpty() ? QByteArray()
                                    : QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                                     "<path d=\"%1\"/></svg>").arg(_path.toHtmlEscaped()).toUtf8();
    });
}

void TorvelPathIcon::setColor(const QColor &c)
{
    setPainted(_color, c, &TorvelPathIcon::changed);
}

void TorvelPathIcon::paint(QPainter *painter)
{
    if (_document.isEmpty() || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer renderer(_document);
    paintTintedGlyph(painter, renderer, QSizeF(width(), height()), _color);
}

} // namespace torvel
