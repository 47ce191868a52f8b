// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statuslabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kx470 {

namespace {

class StatusLabelAccessible : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(StatusLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    // Without a name of its own, the line is named by its text, as Qt names a label.
    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) return static_cast<QLabel*>(widget())->text();
        return text;
    }
};

QAccessibleInterface* StatusLabelFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<StatusLabel*>(object);
    return label ? new StatusLabelAccessible(label) : nullptr;
}

}  // namespace

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(StatusLabelFactory);
        return true;
    }();
    static_cast<void>(installed);
}

void StatusLabel::Speak() {
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace kx470
