// padsingle: the single-document rich-text editor.

#include "padsingle/Unit1.h"
#include "platform/Application.h"
#include "resources/ImageList.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <memory>

int main(int argc, char** argv) {
    // No application title is set: the error boxes carry the platform's default one.
    dz::TApplication application(argc, argv);
    application.setWindowIcon(dz::ProgramIcon());
    application.setQuitOnLastWindowClosed(false);

    // Created in this order, destroyed in the reverse one when the loop has ended.
    auto form1 = std::make_unique<padsingle::TForm1>(application.arguments().mid(1));
    auto gotoDialog = std::make_unique<dz::TGoto_dialog>();
    auto form3 = std::make_unique<dz::TForm3>(dz::TEdition::Padsingle);

    QObject::connect(form1.get(), &padsingle::TForm1::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form1->show();
    return application.exec();
}
