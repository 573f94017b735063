#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace torvel {

// A promotion picture: loaded in the background (web addresses through the QML engine's network
// access, so nothing ever waits for it), scaled to cover the item and clipped to rounded corners.
// `failed` turns true when there is nothing to show, so the screen can draw its fallback.
class WelfareImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    explicit WelfareImage(QQuickItem *parent = nullptr);
    ~WelfareImage() override;

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    bool ready() const { return !_image.isNull(); }
    bool failed() const { return _failed; }

    void paint(QPainter *painter) override;

signals:
    void changed();

protected:
    void componentComplete() override;

private:
    void _load();
    void _finish(QImage image);

    QUrl _source;
    qreal _radius = 0;
    QImage _image;
    bool _failed = false;
    QPointer<QNetworkReply> _reply;
};

} // namespace torvel
