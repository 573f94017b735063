#include "support/layout_audit.h"

#include <QRegularExpression>

namespace torvel::test {

namespace {

// Rounding of positions and anti-aliased edges.
constexpr qreal kTolerance = 1.0;

QString typeName(const QObject *object)
{
    static const QRegularExpression suffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(suffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name.remove(0, 6);
    return name;
}

// A type of this program's own QML files or registered items (not a plain Qt Quick one).
bool isOwnType(const QObject *object)
{
    const QByteArray name = object->metaObject()->className();
    return name.contains("_QMLTYPE_") || name.startsWith("torvel::");
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Items a user reads or uses. Backgrounds, gradients and shadows may run past a clip by design.
bool hasContent(const QQuickItem *item)
{
    if (isText(item))
        return item->inherits("QQuickText") ? !item->property("text").toString().isEmpty() : true;
    if (item->inherits("QQuickImage"))
        return !item->property("source").toUrl().isEmpty();
    return item->inherits("torvel::TorvelIcon") || item->inherits("torvel::TorvelRoundedImage")
           || (item->inherits("QQuickControl") && !item->inherits("QQuickScrollBar") && !item->inherits("QQuickStackView"));
}

// The part of the scene the item draws its content into: for text, where its lines go (an
// elided line ends inside its box; one that is not may run past it).
QRectF drawnBox(const QQuickItem *item)
{
    QRectF box(0, 0, item->width(), item->height());
    if (item->inherits("QQuickText") && !item->clip()) {
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal contentHeight = item->property("contentHeight").toReal();
        const int align = item->property("horizontalAlignment").toInt();
        qreal x = 0;
        if (align & Qt::AlignHCenter)
            x = (item->width() - contentWidth) / 2;
        else if (align & Qt::AlignRight)
            x = item->width() - contentWidth;
        const int valign = item->property("verticalAlignment").toInt();
        qreal y = 0;
        if (valign & Qt::AlignVCenter)
            y = (item->height() - contentHeight) / 2;
        else if (valign & Qt::AlignBottom)
            y = item->height() - contentHeight;
        box = QRectF(x, y, contentWidth, contentHeight);
    }
    return item->mapRectToScene(box);
}

bool inside(const QRectF &outer, const QRectF &inner)
{
    return outer.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(inner);
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(qRound(r.height()));
}

struct Clip {
    QRectF area;        // what the item may draw into (scene)
    QRectF scrollable;  // the content a scrolling clip can bring into view; empty for other clips
};

void walk(const QQuickItem *item, qreal opacity, Clip clip, QStringList *out)
{
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity <= 0.01)
        return;
    if (hasContent(item) && item->width() > kTolerance && item->height() > kTolerance) {
        const QRectF box = drawnBox(item);
        const bool partlyOut = box.intersects(clip.area) && !inside(clip.area, box);
        const bool reachable = !clip.scrollable.isEmpty() && inside(clip.scrollable, box);
        if (partlyOut && !reachable)
            *out << QStringLiteral("%1: at %2, may show %3").arg(objectPath(item), rectText(box), rectText(clip.area));
    }
    if (item->clip()) {
        const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        clip.area = clip.area.intersected(own);
        clip.scrollable = QRectF();
        if (item->inherits("QQuickFlickable")) {
            if (const auto *content = item->property("contentItem").value<QQuickItem *>()) {
                const QRectF extent(item->property("originX").toReal(), item->property("originY").toReal(),
                                    item->property("contentWidth").toReal(), item->property("contentHeight").toReal());
                clip.scrollable = content->mapRectToScene(extent).united(own);
            }
        }
    }
    if (clip.area.isEmpty())
        return;
    for (const QQuickItem *child : item->childItems())
        walk(child, opacity, clip, out);
}

} // namespace

QString objectPath(const QQuickItem *item)
{
    QStringList parts;
    QString leaf = typeName(item);
    if (!item->objectName().isEmpty())
        leaf = item->objectName();
    if (item->inherits("QQuickText"))
        leaf += QStringLiteral("[\"%1\"]").arg(item->property("text").toString().left(40));
    parts << leaf;
    for (const QQuickItem *up = item->parentItem(); up && up->parentItem(); up = up->parentItem()) {
        if (!up->objectName().isEmpty())
            parts.prepend(up->objectName());
        else if (isOwnType(up))
            parts.prepend(typeName(up));
    }
    return parts.join(QLatin1Char('/'));
}

QStringList layoutOffenders(QQuickWindow *window)
{
    QStringList out;
    if (!window)
        return out;
    walk(window->contentItem(), 1.0, {QRectF(0, 0, window->width(), window->height()), QRectF()}, &out);
    return out;
}

} // namespace torvel::test
