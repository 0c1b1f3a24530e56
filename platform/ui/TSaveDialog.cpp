#include "TSaveDialog.h"

#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>

namespace {
TSaveDialogHook &Hook() {
    static TSaveDialogHook hook;
    return hook;
}
} // namespace

void SetSaveDialogHook(TSaveDialogHook hook) {
    Hook() = std::move(hook);
}

TSaveDialog::TSaveDialog(QObject *owner) : QObject(owner) {}

TSaveDialogRequest TSaveDialog::Request() const {
    // A remembered full path opens in its own folder; a bare name opens in
    // InitialDir, or where the program was started when that is empty.
    const QFileInfo offered(FFileName);
    QString directory;
    if (FFileName.contains(QLatin1Char('/')))
        directory = offered.absolutePath();
    else if (!FInitialDir.isEmpty())
        directory = QDir(FInitialDir).absolutePath();
    else
        directory = QDir::currentPath();
    return {FTitle, directory, offered.fileName(), FDefaultExt, FFilter};
}

QString TSaveDialog::ResolveTypedName(const QString &typed, const QString &directory,
                                      const QString &defaultExt) {
    QString path = QDir::cleanPath(QDir(directory).absoluteFilePath(typed));
    // As on the system this program came from: a name with no dot at all has
    // no extension and gets the default one.
    if (!defaultExt.isEmpty() && !QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QLatin1Char('.') + defaultExt;
    return path;
}

QStringList TSaveDialog::NameFilters(const QString &filter) {
    // "description|patterns" pairs become "description (patterns)"; the
    // dialog hides the added part (HideNameFilterDetails), so the user sees
    // the description as written.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

void TSaveDialog::Setup(QFileDialog &dialog, const TSaveDialogRequest &request) const {
    // Qt's own dialog, not the desktop's, so it looks and behaves the same
    // on every desktop (and under test).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(FOptions & ofOverwritePrompt));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Patterns match names in any letter case: the model's default.
    const QStringList filters = NameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(FFilterIndex - 1, filters.first()));
    }
    dialog.setDirectory(request.Directory);
    dialog.selectFile(request.FileName);
    dialog.setSizeGripEnabled(FOptions & ofEnableSizing);
    if (!(FOptions & ofEnableSizing) && dialog.layout())
        dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool TSaveDialog::Execute() {
    const TSaveDialogRequest request = Request();
    QString chosen;
    if (Hook()) {
        const std::optional<QString> answer = Hook()(request);
        if (!answer || answer->isEmpty())
            return false;
        chosen = ResolveTypedName(*answer, request.Directory, FDefaultExt);
    } else {
        QFileDialog dialog(DialogOwner());
        Setup(dialog, request);
        if (ExecOwned(dialog) != QDialog::Accepted)
            return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.first().isEmpty())
            return false;
        chosen = ResolveTypedName(files.first(), dialog.directory().absolutePath(), FDefaultExt);
    }
    FFileName = chosen;
    return true;
}
