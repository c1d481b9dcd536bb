#include "network/ThrottleSession.h"

namespace railvox {

ThrottleSession::ThrottleSession(LayoutControl& layout) : layout_(layout) { layout_.Subscribe(this); }

ThrottleSession::~ThrottleSession() { layout_.Unsubscribe(this); }

std::string ThrottleSession::TakeOutput()
{
    std::string out;
    out.swap(output_);
    return out;
}

void ThrottleSession::Send(std::string_view line)
{
    if (silenced_) return;
    output_.append(line);
    output_.push_back('\n');
    if (notifier_) notifier_();
}

} // namespace railvox
