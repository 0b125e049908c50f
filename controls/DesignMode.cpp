#include "controls/DesignMode.h"

#include <QWidget>

namespace ostrik {

namespace {

// The mark is a child object of the widget rather than a dynamic property: Designer would show a
// dynamic property in its property editor and store it with the form. A child object also reads the
// same whichever copy of the controls (program or plugin) made the widget.
const QString markName = QStringLiteral("ostrik_design_mode");

void mark(QWidget *widget)
{
    if (inFormDesigner(widget))
        return;
    auto *marker = new QObject(widget);
    marker->setObjectName(markName);
}

} // namespace

bool inFormDesigner(const QWidget *widget)
{
    if (!widget)
        return false;
    for (const QObject *child : widget->children()) {
        if (!child->isWidgetType() && child->objectName() == markName)
            return true;
    }
    return false;
}

bool loadingInFormDesigner(const QWidget *widget)
{
    if (!inFormDesigner(widget))
        return false;
    // A part of a control (the edit of a labelled input) is loaded with the control it belongs to.
    const QWidget *control = widget;
    while (inFormDesigner(control->parentWidget()))
        control = control->parentWidget();
    return !control->testAttribute(Qt::WA_WState_Polished);
}

void setInFormDesigner(QWidget *widget)
{
    if (!widget)
        return;
    mark(widget);
    for (QWidget *inner : widget->findChildren<QWidget *>())
        mark(inner);
}

} // namespace ostrik
