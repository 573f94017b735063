#include "features/welfare/welfare_image.h"

#include "controls/kit_items.h"
#include "core/net/bounded_body.h"
#include "core/net/transport_policy.h"
#include "features/welfare/bounded_picture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>

#include <memory>

namespace torvel {

namespace {

// A picture that does not arrive in this time counts as failed.
constexpr int kTransferTimeoutMs = 15000;

} // namespace

WelfareImage::WelfareImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

WelfareImage::~WelfareImage()
{
    if (_reply)
        _reply->abort();
}

void WelfareImage::setSource(const QUrl &source)
{
    if (source == _source)
        return;
    _source = source;
    if (isComponentComplete())
        _load();
}

void WelfareImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, _radius))
        return;
    _radius = radius;
    update();
    emit changed();
}

void WelfareImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    _load();
}

void WelfareImage::_load()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
    _image = QImage();
    _failed = false;
    const QString scheme = _source.scheme().toLower();
    if (_source.isEmpty()) {
        _finish({});
        return;
    }
    if (scheme == u"file" || scheme == u"qrc") {
        _finish(loadBoundedPicture(scheme == u"qrc" ? QLatin1Char(':') + _source.path() : _source.toLocalFile()));
        return;
    }
    QQmlEngine *engine = qmlEngine(this);
    QNetworkAccessManager *network = engine ? engine->networkAccessManager() : nullptr;
    // Pictures over the network come over https (plain http only from this machine).
    if (!network || !isSecureOrLocal(_source)) {
        _finish({});
        return;
    }
    QNetworkRequest request(_source);
    request.setTransferTimeout(kTransferTimeoutMs);
    _reply = network->get(request);
    // Read as it arrives and abandoned past the byte limit; decoded only within the pixel limits.
    auto body = std::make_shared<BoundedBody>(_reply, PictureLimits::kMaxBytes);
    emit changed();
    connect(_reply, &QNetworkReply::finished, this, [this, reply = _reply, body] {
        if (!reply)
            return;
        reply->deleteLater();
        const QByteArray bytes = body->take();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && !body->tooLarge())
            image = decodeBoundedPicture(bytes);
        _finish(std::move(image));
    });
}

void WelfareImage::_finish(QImage image)
{
    _image = std::move(image);
    _failed = _image.isNull();
    update();
    emit changed();
}

void WelfareImage::paint(QPainter *painter)
{
    paintCovering(painter, _image, boundingRect(), _radius);
}

} // namespace torvel
