#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <type_traits>

class QPainter;

namespace torvel {

// Base of the kit's painted items: paints with QPainter into an image that becomes the item's
// texture, so the result is the same on every scene-graph backend. Subclasses call update()
// whenever what they paint changes.
class KitPaintedItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit KitPaintedItem(QQuickItem *parent = nullptr);
    virtual void paint(QPainter *painter) = 0;

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

    // The setter of a property the item paints: when `value` differs from `field` (fractions
    // compared fuzzily) it is kept, `derive` brings what follows from it up to date, then
    // `notify` is emitted (its readers see the new state) and the item repainted.
    template <typename T, typename Item, typename... Derive>
    void setPainted(T &field, const T &value, void (Item::*notify)(), Derive &&...derive)
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (qFuzzyCompare(value, field))
                return;
        } else if (value == field) {
            return;
        }
        field = value;
        (derive(), ...);
        (static_cast<Item *>(this)->*notify)();
        update();
    }
};

// Gradient fills the plain Rectangle cannot draw: the diagonal brand gradient and the radial and
// vertical backgrounds. Painted with QPainter so they look the same on every scene-graph backend.
class TorvelGradient : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    enum Kind {
        Brand,              // palette's brand gradient, top-left to bottom-right
        BackgroundRadial,   // soft violet glow from the top right
        BackgroundLinear,   // vertical, near white to page background
    };
    Q_ENUM(Kind)

    explicit TorvelGradient(QQuickItem *parent = nullptr);

    Kind kind() const { return _kind; }
    void setKind(Kind kind);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    Kind _kind = Brand;
    qreal _radius = 0;
};

// A soft drop shadow under a rounded card. Place it behind the card, grown by `blur` on every side
// and by `blur + offsetY` at the bottom (`anchors.fill: card; anchors.margins: -blur;
// anchors.bottomMargin: -blur - offsetY`); the shadowed shape is the card's rectangle moved down.
class TorvelShadow : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)

public:
    explicit TorvelShadow(QQuickItem *parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor &c);
    qreal radius() const { return _radius; }
    void setRadius(qreal r);
    qreal blur() const { return _blur; }
    void setBlur(qreal b);
    qreal offsetY() const { return _offsetY; }
    void setOffsetY(qreal o);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:

    QColor _color = QColor(0, 0, 0, 30);
    qreal _radius = 12;
    qreal _blur = 24;
    qreal _offsetY = 8;
    QImage _cache;
    QSize _cacheSize;
};

// An image from the application's resources clipped to rounded corners (logo, flags).
// `ready` turns false when the image cannot be loaded, so callers can show a fallback.
class TorvelRoundedImage : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)

public:
    explicit TorvelRoundedImage(QQuickItem *parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl &url);
    qreal radius() const { return _radius; }
    void setRadius(qreal r);
    bool ready() const { return !_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void changed();

private:
    QUrl _source;
    QImage _image;
    qreal _radius = 0;
};

// A circular arc (the spinning part of a progress indicator); rotate it from QML.
class TorvelArc : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(qreal span READ span WRITE setSpan NOTIFY changed)

public:
    explicit TorvelArc(QQuickItem *parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor &c);
    qreal lineWidth() const { return _lineWidth; }
    void setLineWidth(qreal w);
    qreal span() const { return _span; }
    void setSpan(qreal degrees);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QColor _color = Qt::white;
    qreal _lineWidth = 2;
    qreal _span = 270;
};

// A monochrome icon from assets/icons/<name>.svg painted in `color`.
class TorvelIcon : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    explicit TorvelIcon(QQuickItem *parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString &name);
    QColor color() const { return _color; }
    void setColor(const QColor &c);
    qreal size() const { return _size; }
    void setSize(qreal s);
    bool ready() const { return _ready; }

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString _name;
    QColor _color = Qt::black;
    qreal _size = 24;
    bool _ready = false;
};

// A monochrome icon drawn from SVG path data in a 24 x 24 box, painted in `color` at the item's
// size. Painted like the other kit items, so it draws the same on every scene-graph backend.
class TorvelPathIcon : public torvel::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit TorvelPathIcon(QQuickItem *parent = nullptr);

    QString path() const { return _path; }
    void setPath(const QString &path);
    QColor color() const { return _color; }
    void setColor(const QColor &c);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString _path;
    QByteArray _document;  // the outline as a small SVG document
    QColor _color = Qt::black;
};

// Loads an image from a "qrc:" / "file:" URL or a plain resource path.
QImage loadKitImage(const QUrl &url);

// Paints `image` into `target` as a picture fills a card: scaled to cover it with its aspect
// ratio kept, the overflow cropped evenly on both sides, clipped to corners of `radius`.
void paintCovering(QPainter *painter, const QImage &image, const QRectF &target, qreal radius);

} // namespace torvel
