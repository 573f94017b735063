#pragma once

// Driving the whole application module in a window the way a user does: sign in, switch tabs,
// type into fields, answer the kit's dialogs, scroll lists, go back, take pictures. Tests that
// run the program's own root screen (the user journey, the hostile-text tour, the product audit)
// derive from AppDriver and set `_window` and `_app` once the program runs.

#include "app/app_main.h"
#include "controls/torvel_dialogs.h"
#include "support/screen_driver.h"
#include "support/screen_text.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace torvel::test {

// Generous: a connection alone holds its busy view for at least 3 s, and the machine may be busy
// with other tests.
constexpr int kAppWait = 30000;

class AppDriver {
protected:
    // Like the program, the engine, the window and the application stay until the process ends.
    QQmlEngine *_engine = nullptr;
    QQuickWindow *_window = nullptr;
    TorvelApplication *_app = nullptr;
    int _wait = kAppWait;
    quint64 _wheelTime = 0;

    QQuickWindow *window() const { return _window; }
    QQuickItem *root() const { return _app ? _app->rootItem() : nullptr; }

    // Points every setting at the local service `base` (probes included) and at the folders
    // given, before anything reads them, then starts the application module in a window of
    // `size` as runner/main.cpp does. False when the window does not come up.
    bool startProgram(QObject *owner, const QString &base, const QString &dataDir, const QString &coreDir, QSize size)
    {
        qputenv("TORVEL_API_BASE_URL", base.toUtf8());
        qputenv("TORVEL_EGRESS_URLS", (base + QStringLiteral("/generate_204")).toUtf8());
        qputenv("TORVEL_EXIT_IP_URLS", (base + QStringLiteral("/ip")).toUtf8());
        qputenv("TORVEL_DATA_DIR", dataDir.toUtf8());
        qputenv("TORVEL_CORE_DIR", coreDir.toUtf8());
        _engine = new QQmlEngine(owner);
        _window = new QQuickWindow;
        _window->resize(size);
        _app = startTorvelApp(*_engine, *_window, {});
        if (!_app)
            return false;
        _window->show();
        _window->requestActivate();
        return QTest::qWaitForWindowActive(_window);
    }

    bool resize(QSize size)
    {
        _window->resize(size);
        return QTest::qWaitFor([&] { return root() && root()->width() == size.width() && root()->height() == size.height(); }, _wait);
    }

    // Signs in on the sign-in form and waits until the main frame is shown.
    bool signIn(const QString &email, const QString &password)
    {
        return typeInto(QStringLiteral("emailInput"), email) && typeInto(QStringLiteral("passwordInput"), password)
               && clickText(_window, QStringLiteral("登录"))
               && QTest::qWaitFor([this] { return findItem(root(), QStringLiteral("navigationBar")) && !showsText(_window, QStringLiteral("欢迎回来")); },
                                  _wait);
    }

    // Writes what the window shows to `path` (PNG); false when it cannot.
    bool grab(const QString &path) const
    {
        const QImage image = _window->grabWindow();
        return !image.isNull() && image.save(path, "PNG");
    }

    bool selectTab(const QString &label)
    {
        return clickTextIn(_window, findItem(root(), QStringLiteral("navigationBar")), label);
    }

    // Types `text` into the input named `name`, as a user clicking into it and typing.
    // Whatever the input held before is replaced.
    bool typeInto(const QString &name, const QString &text)
    {
        QQuickItem *input = findItem(_window->contentItem(), name);
        if (!settled(input) || !clickItem(_window, input) || !QTest::qWaitFor([&] { return input->hasActiveFocus(); }, _wait))
            return false;
        QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(_window, Qt::Key_Backspace);
        for (const QChar ch : text)
            QTest::keyClick(_window, ch.toLatin1());
        return input->property("text").toString() == text;
    }

    // The kit dialog that is open now with this title, or nullptr after the usual wait.
    QObject *dialogTitled(const QString &title)
    {
        QObject *found = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                QObject *d = TorvelDialogs::instance()->current();
                if (!d || !d->property("opened").toBool() || d->property("title").toString() != title)
                    return false;
                found = d;
                return true;
            },
            _wait);
        return opened ? found : nullptr;
    }

    // Waits until `dialog` has answered and its closing transition has played out (until then
    // it still takes the clicks meant for the screen under it).
    bool dialogClosed(QObject *dialog)
    {
        const QPointer<QObject> guard(dialog);
        return QTest::qWaitFor([&guard] { return !guard && TorvelDialogs::instance()->current() == nullptr; }, _wait);
    }

    QString dialogText(QObject *dialog, const QString &name)
    {
        auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
        QQuickItem *item = findItem(content, name);
        return item ? item->property("text").toString() : QString();
    }

    // Waits until `item` is laid out (has a size) and has stayed in place for a moment: a field
    // that has just appeared may still be placed by its layout on the next frame.
    bool settled(QQuickItem *item)
    {
        // A page that goes away takes its items with it.
        const QPointer<QQuickItem> guard(item);
        if (!item)
            return false;
        QRectF last;
        QElapsedTimer still;
        still.start();
        return pagesSettled() && QTest::qWaitFor(
            [&] {
                if (!guard)
                    return true;
                const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                if (now != last || now.isEmpty()) {
                    last = now;
                    still.restart();
                    return false;
                }
                return still.elapsed() >= 150;
            },
            _wait) && guard;
    }

    // Waits until no page transition runs: the page stack takes no input while it pushes or pops.
    bool pagesSettled()
    {
        return QTest::qWaitFor(
            [this] {
                const std::function<bool(QQuickItem *)> busy = [&busy](QQuickItem *item) {
                    if (item->inherits("QQuickStackView") && item->property("busy").toBool())
                        return true;
                    const QList<QQuickItem *> children = item->childItems();
                    return std::any_of(children.begin(), children.end(), busy);
                };
                return !busy(_window->contentItem());
            },
            _wait);
    }

    // The back arrow of the page on top (pushed pages hide the ones under them).
    bool clickBack()
    {
        QQuickItem *back = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                back = nullptr;
                for (QQuickItem *item : shownItems(QStringLiteral("pageBack")))
                    back = item;
                return back != nullptr;
            },
            _wait);
        return found && settled(back) && clickItem(_window, back);
    }

    // Items named `name` that are visible all the way up and inside the window.
    QList<QQuickItem *> shownItems(const QString &name)
    {
        QList<QQuickItem *> out;
        const QRectF area(0, 0, _window->width(), _window->height());
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item || !item->isVisible() || item->opacity() <= 0.01)
                return;
            if (item->objectName() == name && item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(area))
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(_window->contentItem());
        return out;
    }

    // The first of shownItems(name), waiting for it; nullptr after the usual wait.
    QQuickItem *waitShown(const QString &name)
    {
        QQuickItem *found = nullptr;
        QTest::qWaitFor(
            [&] {
                const QList<QQuickItem *> items = shownItems(name);
                found = items.isEmpty() ? nullptr : items.first();
                return found != nullptr;
            },
            _wait);
        return found;
    }

    // Scrolls the list that holds the text `text` with the mouse wheel until the text is
    // wholly inside the list, as a user does before tapping an entry low on the page.
    bool scrollTo(const QString &text)
    {
        QQuickItem *item = nullptr;
        if (!pagesSettled() || !QTest::qWaitFor([&] { return (item = laidOutText(text)) != nullptr; }, _wait))
            return false;
        QQuickItem *list = item->parentItem();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        if (!list)
            return true;
        for (int turn = 0; turn < 20; ++turn) {
            const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (box.top() >= view.top() && box.bottom() <= view.bottom())
                return true;
            const QPointF at = view.center();
            QWheelEvent wheel(at, _window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, box.bottom() > view.bottom() ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Each notch a while after the one before, as a hand turns the wheel.
            _wheelTime += 500;
            wheel.setTimestamp(_wheelTime);
            QGuiApplication::sendEvent(_window, &wheel);
            // Let the list come to rest before looking again.
            QTest::qWaitFor([list] { return !list->property("moving").toBool(); }, _wait);
            if (!(item = laidOutText(text)))
                return false;
        }
        return false;
    }

    // A visible text item reading `text`, also one scrolled out of its list's view.
    QQuickItem *laidOutText(const QString &text)
    {
        const std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (!item->isVisible() || item->opacity() <= 0.01)
                return nullptr;
            if (item->inherits("QQuickText") && item->property("text").toString() == text)
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = find(child))
                    return found;
            return nullptr;
        };
        return find(_window->contentItem());
    }

    // Waits for the notice `text` of a page's snack bar.
    bool noticeShown(const QString &text)
    {
        return QTest::qWaitFor([&] { return showsText(_window, text); }, _wait);
    }
};

} // namespace torvel::test

// Waits until the window shows `text`; on failure lists what it shows instead.
#define SEE(text)                                                                                  \
    QTRY_VERIFY2_WITH_TIMEOUT(showsText(window(), text),                                           \
                              qPrintable(QStringLiteral("\"%1\" is not shown; ").arg(text)         \
                                         + screenDump(window())),                                  \
                              torvel::test::kAppWait)

#define NOT_SEE(text)                                                                              \
    QTRY_VERIFY2_WITH_TIMEOUT(!showsText(window(), text),                                          \
                              qPrintable(QStringLiteral("\"%1\" is still shown; ").arg(text)       \
                                         + screenDump(window())),                                  \
                              torvel::test::kAppWait)

// Waits until some shown text matches the regular expression `re` completely.
#define SEE_MATCH(re)                                                                              \
    QTRY_VERIFY2_WITH_TIMEOUT(!shownMatch(window(), re).isEmpty(),                                 \
                              qPrintable(QStringLiteral("nothing matches \"%1\"; ").arg((re).pattern()) \
                                         + screenDump(window())),                                  \
                              torvel::test::kAppWait)

#define CLICK(text)                                                                                \
    QVERIFY2(pagesSettled() && clickText(window(), text),                                          \
             qPrintable(QStringLiteral("nothing reads \"%1\"; ").arg(text) + screenDump(window())))
