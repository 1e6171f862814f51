/*
 * Gives Qt an accessible interface for each painted control on request. A factory, registered
 * once, picks the interface by class name. The meter's interface keeps no value of its own but
 * asks the widget at each query, so it cannot fall behind what setUserValue stored.
 */
#include "widgets/controls/ControlAccessibility.h"

#include "widgets/controls/CaptionBar.h"
#include "widgets/controls/ProgressFill.h"
#include "widgets/controls/SunkenLabel.h"

#include <QAccessibleWidget>

namespace kelvo {

namespace {

class AccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleMeter(ProgressFill* meter)
        : QAccessibleWidget(meter, QAccessible::ProgressBar)
    {}

    // Qt finds the value interface only through this cast; without it the meter would have a role
    // but no readable range.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return QStringLiteral("%1%").arg(meter()->userValue());
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return meter()->userValue(); }
    // The figures come from the system; a screen reader cannot set them.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    ProgressFill* meter() const { return static_cast<ProgressFill*>(widget()); }
};

// Qt passes the meta-object's class name, namespace included, and the static casts rely on that
// match. Null means the class is not handled here, and Qt goes on looking elsewhere.
QAccessibleInterface* controlInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("kelvo::ProgressFill"))
        return new AccessibleMeter(static_cast<ProgressFill*>(object));
    if (className == QLatin1String("kelvo::SunkenLabel")) {
        auto* label = static_cast<SunkenLabel*>(object);
        return new QAccessibleWidget(label, QAccessible::StaticText, label->text());
    }
    if (className == QLatin1String("kelvo::CaptionBar")) {
        auto* bar = static_cast<CaptionBar*>(object);
        return new QAccessibleWidget(bar, QAccessible::TitleBar, bar->caption());
    }
    return nullptr;
}

} // namespace

void provideControlAccessibility()
{
    // The initialiser of a function's static runs once, so later calls register no second factory.
    static const bool installed = (QAccessible::installFactory(controlInterface), true);
    (void)installed;
}

} // namespace kelvo
