// Promotion pictures within bounds: a small file that describes a huge picture (an image bomb)
// and a file longer than the byte limit are refused before anything large is allocated; ordinary
// pictures still show. The pictures are made here: the bomb is a valid PNG whose pixel rows are
// compressed as they are written, so the test never holds the picture it describes.
#include "features/welfare/bounded_picture.h"
#include "features/welfare/welfare_image.h"

#include "support/http_fixture_server.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

using namespace torvel;
using torvel::test::FixtureResponse;
using torvel::test::HttpFixtureServer;

namespace {

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    QByteArray chunk(type, 4);
    chunk += data;
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    uchar crc[4];
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc);
    png += QByteArray(reinterpret_cast<const char *>(length), 4) + chunk + QByteArray(reinterpret_cast<const char *>(crc), 4);
}

// A valid RGBA PNG of `size` pixels, all transparent, compressed row by row.
QByteArray blankPng(QSize size)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    QByteArray compressed;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const QByteArray row(1 + 4 * size.width(), '\0');  // filter byte, then the pixels
    char out[65536];
    for (int y = 0; y <= size.height(); ++y) {
        const bool last = y == size.height();
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// A picture of `size` whose pixels do not compress (so the file is large).
QByteArray noisyPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestPictureLimits : public QObject {
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("banner 1200x480") << blankPng({1200, 480}) << true;
        QTest::newRow("at the pixel limit 2048x2048") << blankPng({2048, 2048}) << true;
        QTest::newRow("one row past the pixel limit") << blankPng({2048, 2049}) << false;
        QTest::newRow("a side past 4096") << blankPng({4097, 10}) << false;
        QTest::newRow("bomb 7000x7000 (196 MB decoded)") << blankPng({7000, 7000}) << false;
        QTest::newRow("longer than 2 MiB") << noisyPng({1000, 1000}) << false;
        QTest::newRow("not a picture") << QByteArray("<html>portal</html>") << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QCOMPARE(!decodeBoundedPicture(bytes).isNull(), shown);
    }

    // The bombs are honest files: their headers name the sizes above and a reader accepts them.
    void bombsAreRealPictures()
    {
        const QByteArray bomb = blankPng({7000, 7000});
        QVERIFY2(bomb.size() < 1024 * 1024, qPrintable(QString::number(bomb.size())));
        qInfo("7000 x 7000 bomb: %lld bytes; 1000 x 1000 noise: %lld bytes", qint64(bomb.size()),
              qint64(noisyPng({1000, 1000}).size()));
        QBuffer buffer;
        buffer.setData(bomb);
        QImageReader reader(&buffer);
        QVERIFY(reader.canRead());
        QCOMPARE(reader.size(), QSize(7000, 7000));
    }

    // The promotion picture item over HTTP: refused pictures leave `failed` set (the screen then
    // draws its fallback); a long answer is abandoned at the byte limit.
    void welfareImageOverHttp_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ready");
        QTest::newRow("banner") << blankPng({600, 240}) << true;
        QTest::newRow("bomb") << blankPng({7000, 7000}) << false;
        QTest::newRow("longer than 2 MiB") << QByteArray(6 * 1024 * 1024, '\x89') << false;
    }

    void welfareImageOverHttp()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ready);
        HttpFixtureServer server;
        server.on("GET", QStringLiteral("/picture.png"), FixtureResponse::text(200, body, "image/png"));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Torvel\nWelfareImage { width: 300; height: 120 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        auto *image = qobject_cast<WelfareImage *>(object.get());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setSource(QUrl(server.baseUrl() + QStringLiteral("/picture.png")));
        QTRY_VERIFY_WITH_TIMEOUT(image->ready() || image->failed(), 15000);
        QCOMPARE(image->ready(), ready);
        QCOMPARE(image->failed(), !ready);
    }
};

TORVEL_TEST_MAIN(TestPictureLimits)
#include "tst_picture_limits.moc"
