// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace kx470::viewer {

void AddContextMenuKey(QWidget* window) {
    auto* key = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [window] {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        // Where the Menu key would put it: the widget's own idea of its current item comes
        // from the event's reason, the position is its middle.
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    });
}

}  // namespace kx470::viewer
