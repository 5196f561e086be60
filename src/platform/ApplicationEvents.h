#pragma once
// The application-wide message hook: sees every event of every object of the program
// before it is delivered, and may mark it handled so that it is not delivered at all.

#include <QObject>
#include <functional>

class QEvent;

class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application object for its lifetime.
    explicit TApplicationEvents(QObject* parent = nullptr);
    ~TApplicationEvents() override;

    // Called for every event; set `handled` to stop its delivery.
    std::function<void(QObject* target, QEvent* event, bool& handled)> OnMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
