#pragma once

#include <QByteArray>
#include <QMetaObject>

class QNetworkReply;

namespace torvel {

// Reads a reply's body as it arrives and never holds more than `limit` bytes of it: an answer
// that declares or reaches a greater length is aborted at once and tooLarge() turns true.
// Whatever the service sends, one answer costs at most about `limit` bytes of memory.
class BoundedBody {
public:
    BoundedBody(QNetworkReply *reply, qint64 limit);
    ~BoundedBody();
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    bool tooLarge() const { return _tooLarge; }
    // The body read so far plus what is still buffered (once the reply has finished: all of it).
    QByteArray take();

private:
    void _read();

    QNetworkReply *_reply;
    qint64 _limit;
    QByteArray _body;
    bool _tooLarge = false;
    QMetaObject::Connection _onHeaders;
    QMetaObject::Connection _onData;
};

} // namespace torvel
