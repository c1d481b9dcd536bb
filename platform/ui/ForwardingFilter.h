#pragma once
// An event filter that hands every event of the objects it watches to a
// function; true from the function stops the event there.

#include <QEvent>
#include <QObject>

#include <functional>

namespace railvox {

class ForwardingFilter : public QObject {
public:
    explicit ForwardingFilter(std::function<bool(QEvent*)> handler) : handler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* event) override { return handler(event); }

private:
    std::function<bool(QEvent*)> handler;
};

} // namespace railvox
