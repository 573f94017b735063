#pragma once

// What a user can read in a window and where to tap for it: the texts of every text item that is
// shown (visible all the way up, not fully transparent, inside the window and the clipping of its
// ancestors), and clicks on the item that shows a given text.

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace torvel::test {

namespace detail {

inline bool showsText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// `area`: the part of the scene the item can draw into (the window cut by clipping ancestors).
inline void collectShown(QQuickItem *item, qreal opacity, QRectF area,
                         const std::function<void(QQuickItem *)> &visit)
{
    if (!item || !item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity <= 0.01)
        return;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (showsText(item) && box.intersects(area) && !item->property("text").toString().isEmpty())
        visit(item);
    if (item->clip())
        area = area.intersected(box);
    if (area.isEmpty())
        return;
    for (QQuickItem *child : item->childItems())
        collectShown(child, opacity, area, visit);
}

} // namespace detail

// Every shown text item of the window, in the order of the item tree (popups included: they
// live in the window's overlay).
inline QList<QQuickItem *> shownTextItems(QQuickWindow *window)
{
    QList<QQuickItem *> out;
    if (!window)
        return out;
    const QRectF area(0, 0, window->width(), window->height());
    detail::collectShown(window->contentItem(), 1.0, area, [&out](QQuickItem *item) { out << item; });
    return out;
}

inline QStringList shownTexts(QQuickWindow *window)
{
    QStringList out;
    for (QQuickItem *item : shownTextItems(window))
        out << item->property("text").toString();
    return out;
}

// The first shown text item whose text is exactly `text`.
inline QQuickItem *shownText(QQuickWindow *window, const QString &text)
{
    for (QQuickItem *item : shownTextItems(window))
        if (item->property("text").toString() == text)
            return item;
    return nullptr;
}

// The first shown text that matches `pattern` completely (empty when there is none).
inline QString shownMatch(QQuickWindow *window, const QRegularExpression &pattern)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern.pattern()), pattern.patternOptions());
    for (const QString &text : shownTexts(window))
        if (whole.match(text).hasMatch())
            return text;
    return {};
}

inline bool showsText(QQuickWindow *window, const QString &text)
{
    return shownText(window, text) != nullptr;
}

// One line per shown text, for failure messages.
inline QString screenDump(QQuickWindow *window)
{
    return QStringLiteral("on screen:\n  ") + shownTexts(window).join(QStringLiteral("\n  "));
}

// Waits until the text `text` is shown and has stayed in the same place for `stillMs` (sheets
// and pages slide in: a click during the move lands elsewhere). nullptr after `timeoutMs`.
inline QQuickItem *shownAndStill(QQuickWindow *window, const QString &text, int timeoutMs = 30000, int stillMs = 150)
{
    QQuickItem *item = nullptr;
    QPointF last(-1e9, -1e9);
    QElapsedTimer still;
    const bool found = QTest::qWaitFor(
        [&] {
            item = shownText(window, text);
            if (!item)
                return false;
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (at != last) {
                last = at;
                still.start();
                return false;
            }
            return still.elapsed() >= stillMs;
        },
        timeoutMs);
    return found ? item : nullptr;
}

// A left click in the middle of the shown text `text` (which lands on the control under it),
// once it has stopped moving; false when no such text is shown within `timeoutMs`.
inline bool clickText(QQuickWindow *window, const QString &text, int timeoutMs = 30000)
{
    QQuickItem *item = shownAndStill(window, text, timeoutMs);
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// The shown text item closest to the shown text `anchor` in the item tree that satisfies `wanted`
// (the anchor itself excluded): the ancestors of the anchor are searched from the nearest up, so
// a label finds the value of its own row or card first.
inline QQuickItem *shownNear(QQuickWindow *window, const QString &anchor,
                             const std::function<bool(QQuickItem *)> &wanted)
{
    QQuickItem *start = shownText(window, anchor);
    if (!start)
        return nullptr;
    const QList<QQuickItem *> shown = shownTextItems(window);
    for (QQuickItem *scope = start->parentItem(); scope; scope = scope->parentItem())
        for (QQuickItem *item : shown)
            if (item != start && scope->isAncestorOf(item) && wanted(item))
                return item;
    return nullptr;
}

// The text of the nearest other shown text to `label` (the value under or beside it).
inline QString valueNear(QQuickWindow *window, const QString &label)
{
    QQuickItem *item = shownNear(window, label, [](QQuickItem *) { return true; });
    return item ? item->property("text").toString() : QString();
}

// Clicks the shown text `text` nearest to the shown text `anchor` ("连接" in the row of a node).
inline bool clickNear(QQuickWindow *window, const QString &anchor, const QString &text)
{
    if (!shownAndStill(window, anchor))
        return false;
    QQuickItem *item = shownNear(window, anchor, [&text](QQuickItem *i) { return i->property("text").toString() == text; });
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Clicks the shown text `text` inside `scope` (the navigation bar, a dialog), waiting at most
// `timeoutMs` for it to be shown there.
inline bool clickTextIn(QQuickWindow *window, QQuickItem *scope, const QString &text, int timeoutMs = 30000)
{
    QQuickItem *target = nullptr;
    const bool found = QTest::qWaitFor(
        [&] {
            for (QQuickItem *item : shownTextItems(window)) {
                if (scope && scope->isAncestorOf(item) && item->property("text").toString() == text && item->width() > 0) {
                    target = item;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (!found)
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

} // namespace torvel::test
