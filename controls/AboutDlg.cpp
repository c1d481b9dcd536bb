#include "controls/AboutDlg.h"

#include <QCoreApplication>
#include <QLabel>

#include "platform/ui/Resources.h"
#include "platform/ui/WindowMessage.h"
#include "resources/HomePage.h"
#include "resources/ResourceError.h"

namespace railvox {

namespace {
constexpr int kTemplate = 100;
constexpr int kIconControl = 1042;
constexpr int kAddressControl = 1043;
constexpr int kVersionControl = 1045;
constexpr int kAppIcon = 128;
constexpr int kSmallIcon = 129;
} // namespace

AboutDlg::AboutDlg() : Dialog(kTemplate, nullptr), addressLink(QString(), false), iconLink(QString(), false)
{
    if (!okButton.LoadBitmaps(QStringLiteral("OKU"), QStringLiteral("OKD"), QStringLiteral("OKF")))
        throw ResourceError("the pictures of the About box's OK button (OKU, OKD, OKF) are missing");
}

bool AboutDlg::OnInitDialog()
{
    okButton.SubclassDlgItem(IDOK, this);
    okButton.SizeToContent();
    addressLink.SubclassDlgItem(kAddressControl, this);
    iconLink.SubclassDlgItem(kIconControl, this);
    ShowAddress(HomePageAddress(QCoreApplication::applicationDirPath(), GetDlgItemText(kAddressControl)));
    SetDlgItemText(kVersionControl, QStringLiteral("Railvox 1.5"));
    Dialog::OnInitDialog();
    SetIcon(LoadIcon(kAppIcon), true);
    SetIcon(LoadSmallIcon(kSmallIcon), false);
    return true;
}

void AboutDlg::ShowAddress(const QString& address)
{
    addressLink.SetTarget(address);
    iconLink.SetTarget(address);
    SetDlgItemText(kAddressControl, address);
    auto* label = qobject_cast<QLabel*>(GetDlgItem(kAddressControl));
    if (label == nullptr)
        return;
    // An address longer than the box is shown with its middle left out, and
    // whole in the tool tip; a click still opens the whole address.
    const QString shown = label->fontMetrics().elidedText(address, Qt::ElideMiddle, label->width());
    label->setText(shown);
    label->setToolTip(shown == address ? QString() : address);
}

} // namespace railvox
