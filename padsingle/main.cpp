// padsingle: the single-document rich-text editor.

#include "padsingle/Unit1.h"
#include "platform/app/Application.h"
#include "platform/files/FileIOPaths.h"
#include "resources/ImageList.h"
#include "shared/CommandLine.h"
#include "shared/Unit2.h"
#include "shared/SlowReadTexts.h"
#include "shared/Unit3.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    constexpr dz::TEdition edition = dz::TEdition::Padsingle;
    // --help and --version answer before anything needs a display.
    if (const int status = dz::AnswerInformationOptions(edition, argc, argv); status >= 0)
        return status;

    // No application title is set: the error boxes carry the platform's default one.
    dz::TApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(dz::DesktopFileName(edition));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(dz::EditionVersion(edition)));
    application.setWindowIcon(dz::ProgramIcon());
    application.setQuitOnLastWindowClosed(false);
    // A slow read's progress window speaks the language the menus speak.
    dz::FollowLanguageInSlowReads();

    QStringList files;
    if (const int status = dz::ReadFileArguments(edition, dz::NativeArguments(argc, argv), &files);
        status >= 0)
        return status;
    // One document at a time: the first file is opened, the others are left alone.
    if (files.size() > 1)
        std::fprintf(stderr, "padsingle: opens one file; %lld more left unopened\n",
                     static_cast<long long>(files.size() - 1));

    // Created in this order, destroyed in the reverse one when the loop has ended.
    auto form1 = std::make_unique<padsingle::TForm1>(files.mid(0, 1));
    auto gotoDialog = std::make_unique<dz::TGoto_dialog>(dz::TEdition::Padsingle);
    auto form3 = std::make_unique<dz::TForm3>(dz::TEdition::Padsingle);

    form1->EnableRecovery();
    QObject::connect(form1.get(), &padsingle::TForm1::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form1->show();
    return application.exec();
}
