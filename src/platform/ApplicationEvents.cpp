#include "platform/ApplicationEvents.h"

#include <QCoreApplication>

TApplicationEvents::TApplicationEvents(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    if (!OnMessage) return false;
    bool handled = false;
    OnMessage(watched, event, handled);
    return handled;
}
