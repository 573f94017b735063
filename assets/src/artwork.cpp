// Renders the committed artwork from its sources: the logo, the tray icons (PNG and Windows ICO)
// and the flag images (from the npm package flag-icons, MIT). Run once when the sources change:
//   artwork <flag-icons>/flags/4x3 <repository>/assets
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

static QImage render(const QByteArray &svg, QSize size)
{
    QSvgRenderer r(svg);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p);
    return img;
}

// An ICO file whose entries are PNG images (Windows Vista and later read these).
static bool writeIco(const QString &path, const QList<QImage> &images)
{
    QByteArray out;
    auto u16 = [&out](quint16 v) { out.append(char(v & 0xff)); out.append(char(v >> 8)); };
    auto u32 = [&out](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
    QList<QByteArray> pngs;
    for (const QImage &img : images) {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        pngs << png;
    }
    u16(0); u16(1); u16(quint16(images.size()));
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(0)); out.append(char(0));
        u16(1); u16(32);
        u32(quint32(pngs[i].size()));
        u32(offset);
        offset += pngs[i].size();
    }
    for (const QByteArray &png : pngs)
        out.append(png);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: artwork <flag-icons/flags/4x3> <assets>\n");
        return 2;
    }
    const QDir flagsIn(QString::fromLocal8Bit(argv[1]));
    const QDir assets(QString::fromLocal8Bit(argv[2]));
    auto read = [&](const QString &name) {
        QFile f(assets.filePath(QStringLiteral("src/") + name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };

    const QByteArray logo = read(QStringLiteral("logo.svg"));
    render(logo, {256, 256}).save(assets.filePath(QStringLiteral("applogo.png")));

    const QByteArray tray = read(QStringLiteral("tray.svg"));
    const struct { const char *name; const char *color; } trays[] = {
        {"tray_dark", "#FFFFFF"},       // white glyph for a dark taskbar
        {"tray_light", "#1A1630"},      // ink glyph for a light taskbar
        {"tray_connected", "#12B981"},  // success green while a tunnel is up
    };
    QDir().mkpath(assets.filePath(QStringLiteral("tray")));
    QDir().mkpath(assets.filePath(QStringLiteral("windows")));
    const QList<int> sizes = {16, 20, 24, 32, 48, 64, 256};
    for (const auto &t : trays) {
        QByteArray svg = tray;
        svg.replace("#COLOR#", t.color);
        render(svg, {64, 64}).save(assets.filePath(QStringLiteral("tray/%1.png").arg(QLatin1String(t.name))));
        QList<QImage> images;
        for (int s : sizes)
            images << render(svg, {s, s});
        writeIco(assets.filePath(QStringLiteral("windows/%1.ico").arg(QLatin1String(t.name))), images);
    }
    QList<QImage> appImages;
    for (int s : sizes)
        appImages << render(logo, {s, s});
    writeIco(assets.filePath(QStringLiteral("windows/app.ico")), appImages);

    // Flags: cover-cropped to the 1.4 : 1 badge, 84 × 60 so they stay sharp at 150 % scaling.
    const QStringList codes = {"HK", "TW", "JP", "SG", "MY", "US", "CA", "GB", "UK", "DE", "FR", "NL", "RU", "KR", "AU",
                               "IN", "TH", "VN", "PH", "ID", "TR", "BR", "AE", "CH", "SE", "IT", "ES", "PL", "FI", "NO"};
    QDir().mkpath(assets.filePath(QStringLiteral("flags")));
    for (const QString &code : codes) {
        const QString file = (code == QLatin1String("UK") ? QStringLiteral("gb") : code.toLower()) + QStringLiteral(".svg");
        QFile f(flagsIn.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(file));
            return 1;
        }
        QSvgRenderer r(f.readAll());
        const QSize out(84, 60);
        // Render at the source's 4 : 3 height, then crop the sides.
        const int w = 80;
        QImage full(QSize(w, 60), QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        {
            QPainter p(&full);
            p.setRenderHint(QPainter::Antialiasing);
            r.render(&p);
        }
        QImage img(out, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // 4 : 3 is narrower than 1.4 : 1: scale to the width and crop top and bottom.
            QPainter p(&img);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const qreal scale = qreal(out.width()) / w;
            const qreal h = 60 * scale;
            p.drawImage(QRectF(0, (out.height() - h) / 2, out.width(), h), full);
        }
        img.save(assets.filePath(QStringLiteral("flags/%1.png").arg(code)));
    }
    return 0;
}
