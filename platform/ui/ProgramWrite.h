#pragma once
// Marks a control while the program itself changes it, so that the signals
// the change raises are not reported to the dialog as the operator's doing
// (no edit-changed or scroll notification for the program's own writes).
#include <QPointer>
#include <QWidget>

namespace railvox {

class ProgramWrite {
public:
    explicit ProgramWrite(QWidget* control);
    ~ProgramWrite();
    ProgramWrite(const ProgramWrite&) = delete;
    ProgramWrite& operator=(const ProgramWrite&) = delete;

    // True while some ProgramWrite holds `control`.
    static bool Active(const QWidget* control);

private:
    QPointer<QWidget> control_;
};

} // namespace railvox
