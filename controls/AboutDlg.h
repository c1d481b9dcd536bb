#pragma once
// The "About Railvox" box: the icon, the product text, the version, the
// maker's home page as a link (the address text and the icon both open it)
// and a picture OK button. The product's texts live in its template.

#include "controls/CStaticLink.h"
#include "platform/ui/BitmapButton.h"
#include "platform/ui/Dialog.h"

namespace railvox {

class AboutDlg : public Dialog {
public:
    // Throws ResourceError when a picture of the OK button is missing; the
    // box is then not shown.
    AboutDlg();

    bool OnInitDialog() override;
    // The home page's address as the link shows and opens it.
    void ShowAddress(const QString& address);

    BitmapButton okButton;
    CStaticLink addressLink;
    CStaticLink iconLink;
};

} // namespace railvox
