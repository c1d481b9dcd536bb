#pragma once
// Takes the place of the desktop's handler for a URL scheme
// (QDesktopServices::setUrlHandler) and records what it was asked to open.

#include <QObject>
#include <QUrl>

#include <vector>

namespace railvox::test {

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

} // namespace railvox::test
