#pragma once
// The events assistive tools would get, recorded for the accessibility checks. Qt passes them on only while
// the platform's accessibility is on, which an assistive tool turns on: listen() turns it on as Qt's own
// tests do (through Qt's QPA interface, so a test that uses this links Qt6::GuiPrivate).

#include <QAccessible>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

namespace accessibleevents {

struct Recorded
{
    QAccessible::Event type;
    QObject *object;
    QVariant value;
    bool checkedChanged;
    // Of a change of a text: where, the text removed and the text inserted.
    int position;
    QString removed;
    QString inserted;
};

inline std::vector<Recorded> &recorded()
{
    static std::vector<Recorded> events;
    return events;
}

inline void record(QAccessibleEvent *event)
{
    // Each type of event has its class, which the platforms' bridges take it for.
    Recorded entry{event->type(), event->object(), QVariant(), false, -1, QString(), QString()};
    switch (event->type()) {
    case QAccessible::ValueChanged:
        entry.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        break;
    case QAccessible::StateChanged:
        entry.checkedChanged = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked;
        break;
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        entry.position = insert->changePosition();
        entry.inserted = insert->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        entry.position = remove->changePosition();
        entry.removed = remove->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        entry.position = update->changePosition();
        entry.removed = update->textRemoved();
        entry.inserted = update->textInserted();
        break;
    }
    default:
        break;
    }
    recorded().push_back(entry);
}

// The events go to the recorder as to a listening assistive tool (in initTestCase).
inline void listen()
{
    QAccessible::installUpdateHandler(record);
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

// In cleanupTestCase.
inline void stopListening()
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
}

inline int count(QObject *object, QAccessible::Event type)
{
    int n = 0;
    for (const Recorded &entry : recorded())
        n += entry.object == object && entry.type == type;
    return n;
}

// The changes of the object's text, in their order.
inline std::vector<Recorded> textChanges(QObject *object)
{
    std::vector<Recorded> changes;
    for (const Recorded &entry : recorded())
        if (entry.object == object &&
            (entry.type == QAccessible::TextInserted || entry.type == QAccessible::TextRemoved ||
             entry.type == QAccessible::TextUpdated))
            changes.push_back(entry);
    return changes;
}

inline QVariant lastValue(QObject *object)
{
    QVariant value;
    for (const Recorded &entry : recorded())
        if (entry.object == object && entry.type == QAccessible::ValueChanged)
            value = entry.value;
    return value;
}

} // namespace accessibleevents
