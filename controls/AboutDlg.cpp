#include "controls/AboutDlg.h"

#include <QCoreApplication>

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
}  // namespace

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
    SetDlgItemText(kAddressControl,
                   HomePageAddress(QCoreApplication::applicationDirPath(), GetDlgItemText(kAddressControl)));
    iconLink.SetTarget(GetDlgItemText(kAddressControl));
    SetDlgItemText(kVersionControl, QStringLiteral("Railvox 1.5"));
    Dialog::OnInitDialog();
    SetIcon(LoadIcon(kAppIcon), true);
    SetIcon(LoadSmallIcon(kSmallIcon), false);
    return true;
}

}  // namespace railvox
