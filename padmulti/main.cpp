// padmulti: the multi-document editor.

#include "padmulti/Unit1.h"
#include "padmulti/Unit5.h"
#include "platform/app/Application.h"
#include "platform/files/FileIOPaths.h"
#include "resources/ImageList.h"
#include "shared/CommandLine.h"
#include "shared/Unit2.h"
#include "shared/SlowReadTexts.h"
#include "shared/Unit3.h"

#include <memory>

int main(int argc, char** argv) {
    constexpr dz::TEdition edition = dz::TEdition::Padmulti;
    // --help and --version answer before anything needs a display.
    if (const int status = dz::AnswerInformationOptions(edition, argc, argv); status >= 0)
        return status;

    dz::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tevrin Dadodez"));
    QGuiApplication::setDesktopFileName(dz::DesktopFileName(edition));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(dz::EditionVersion(edition)));
    application.setWindowIcon(dz::ProgramIcon());
    // The program ends when its main window closes, whatever else is shown then.
    application.setQuitOnLastWindowClosed(false);
    // A slow read's progress window speaks the language the menus speak.
    dz::FollowLanguageInSlowReads();

    // argv as the system gave it (Qt has taken its own options out): a file name that is not
    // UTF-8 keeps its bytes.
    QStringList files;
    if (const int status = dz::ReadFileArguments(edition, dz::NativeArguments(argc, argv), &files);
        status >= 0)
        return status;

    // Created in this order and destroyed in the reverse one when the loop has ended; the
    // document windows go with the main window, without any further question.
    auto form1 = std::make_unique<TForm1>();
    auto gotoDialog = std::make_unique<dz::TGoto_dialog>();
    auto form3 = std::make_unique<dz::TForm3>();
    auto form5 = std::make_unique<TForm5>();

    // The first file is the start-up document; each further one opens in a window of its own.
    form1->SetCommandLine(files);
    form1->EnableRecovery();
    QObject::connect(form1.get(), &TForm1::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form1->show();
    return application.exec();
}
