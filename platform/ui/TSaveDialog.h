#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;

enum TOpenOption {
    ofOverwritePrompt = 0x1, // ask before an existing file is chosen
    ofHideReadOnly = 0x2,    // no "open read-only" check box
    ofEnableSizing = 0x4,    // the dialog can be resized
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// What a save dialog is about to offer the user.
struct TSaveDialogRequest {
    QString Title;
    QString Directory; // the folder it opens in, as a full path
    QString FileName;  // the name in the name box
    QString DefaultExt;
    QString Filter;
};

// A modal "save as" dialog. Execute() shows it and returns true with the
// chosen full path in FileName, or false when the user cancels (FileName
// then keeps its value). A name typed without an extension gets DefaultExt.
class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject *owner = nullptr);

    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &ext) { FDefaultExt = ext; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &name) { FFileName = name; }
    // Pairs of "description|patterns", separated by "|", e.g.
    // "Text files (*.txt)|*.TXT". Patterns match in any letter case.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter) { FFilter = filter; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &title) { FTitle = title; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &dir) { FInitialDir = dir; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions options) { FOptions = options; }

    bool Execute();

    // The folder and name the next Execute offers.
    TSaveDialogRequest Request() const;
    // The full path for a name the user typed in the dialog's folder.
    static QString ResolveTypedName(const QString &typed, const QString &directory,
                                    const QString &defaultExt);
    // The Qt name filters for a "description|patterns|..." filter.
    static QStringList NameFilters(const QString &filter);

private:
    void Setup(QFileDialog &dialog, const TSaveDialogRequest &request) const;

    QString FDefaultExt;
    QString FFileName;
    QString FFilter;
    int FFilterIndex = 1;
    QString FTitle;
    QString FInitialDir;
    TOpenOptions FOptions = TOpenOptions(ofHideReadOnly) | ofEnableSizing;
};

// Test seam: while a hook is set, Execute shows nothing and asks the hook
// instead. The hook answers with the name typed in the name box (relative to
// the request's folder, or a full path), or with nullopt for a cancel.
using TSaveDialogHook = std::function<std::optional<QString>(const TSaveDialogRequest &)>;
void SetSaveDialogHook(TSaveDialogHook hook);
