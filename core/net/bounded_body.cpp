#include "core/net/bounded_body.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace torvel {

namespace {

// How much the network layer may buffer ahead of us: it stops reading the socket beyond this.
constexpr qint64 kReadAhead = 256 * 1024;

} // namespace

BoundedBody::BoundedBody(QNetworkReply *reply, qint64 limit) : _reply(reply), _limit(limit)
{
    _reply->setReadBufferSize(std::min(kReadAhead, limit + 1));
    _onHeaders = QObject::connect(_reply, &QNetworkReply::metaDataChanged, _reply, [this] {
        const QVariant declared = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > _limit) {
            _tooLarge = true;
            _reply->abort();
        }
    });
    _onData = QObject::connect(_reply, &QNetworkReply::readyRead, _reply, [this] { _read(); });
}

BoundedBody::~BoundedBody()
{
    QObject::disconnect(_onHeaders);
    QObject::disconnect(_onData);
}

void BoundedBody::_read()
{
    if (_tooLarge)
        return;
    _body += _reply->read(_limit + 1 - _body.size());
    if (_body.size() > _limit) {
        _tooLarge = true;
        _body.clear();
        _reply->abort();
    }
}

QByteArray BoundedBody::take()
{
    _read();
    return _tooLarge ? QByteArray() : std::exchange(_body, {});
}

} // namespace torvel
