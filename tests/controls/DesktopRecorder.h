#pragma once
// Stands in for the desktop in link tests: records what a link asks to open
// and the beeps, and answers with `opens`.

#include <QUrl>

#include <vector>

#include "controls/CStaticLink.h"

namespace railvox::test {

struct DesktopRecorder {
    bool opens = true;
    std::vector<QUrl> opened;
    int beeps = 0;

    CStaticLink::DesktopActions Actions()
    {
        return CStaticLink::DesktopActions{[this](const QUrl& url) {
                                               opened.push_back(url);
                                               return opens;
                                           },
                                           [this] { ++beeps; }};
    }
};

} // namespace railvox::test
