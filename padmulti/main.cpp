// padmulti: the multi-document editor.

#include "padmulti/Unit1.h"
#include "padmulti/Unit5.h"
#include "platform/Application.h"
#include "platform/FileIOPaths.h"
#include "resources/ImageList.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <memory>

int main(int argc, char** argv) {
    dz::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tevrin Dadodez"));
    application.setWindowIcon(dz::ProgramIcon());
    // The program ends when its main window closes, whatever else is shown then.
    application.setQuitOnLastWindowClosed(false);

    // Created in this order and destroyed in the reverse one when the loop has ended; the
    // document windows go with the main window, without any further question.
    auto form1 = std::make_unique<TForm1>();
    auto gotoDialog = std::make_unique<dz::TGoto_dialog>();
    auto form3 = std::make_unique<dz::TForm3>();
    auto form5 = std::make_unique<TForm5>();

    // argv as the system gave it (Qt has taken its own options out): a file name that is not
    // UTF-8 keeps its bytes.
    form1->SetCommandLine(dz::NativeArguments(argc, argv));
    QObject::connect(form1.get(), &TForm1::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form1->show();
    return application.exec();
}
