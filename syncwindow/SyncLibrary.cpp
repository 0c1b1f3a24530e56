#include "SyncLibrary.h"

#include "SyncModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <cstring>

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>

namespace SyncLibrary {

namespace {
const TSyncModule *Loaded = nullptr;

// Whether Path holds a whole shared library for this machine. The system's
// loader maps a file cut short (a copy or an update that stopped halfway)
// without looking and the process dies of SIGBUS at the first byte
// missing: such a file must never reach it.
bool WholeLibrary(const QString &Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // the loader says why it cannot be read
    const qint64 size = file.size();
    ElfW(Ehdr) header{};
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return false;
    // The kernel's own small library (vDSO) is made for this machine.
    const auto *self = reinterpret_cast<const ElfW(Ehdr) *>(getauxval(AT_SYSINFO_EHDR));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_type != ET_DYN || (self && header.e_machine != self->e_machine) ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    const auto ends = [size](quint64 Offset, quint64 Length) {
        return Offset <= quint64(size) && Length <= quint64(size) - Offset;
    };
    if (!ends(header.e_phoff, quint64(header.e_phnum) * header.e_phentsize) ||
        !ends(header.e_shoff, quint64(header.e_shnum) * header.e_shentsize))
        return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!file.seek(qint64(header.e_phoff + i * sizeof segment)) ||
            file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment ||
            !ends(segment.p_offset, segment.p_filesz))
            return false;
    }
    return true;
}

QString CannotLoad(const QString &Why) {
    return QCoreApplication::translate("SyncLibrary",
                                       "Plenwick cannot synchronise: its library %1 could not "
                                       "be loaded.\n\n%2")
        .arg(QDir::toNativeSeparators(Path()), Why);
}
} // namespace

QString Path() {
    const QString named = qEnvironmentVariable("PLENWICK_SYNC_LIBRARY");
    if (!named.isEmpty())
        return named;
    // PLENWICK_SYNC_LIBRARY_DIR: from the program's folder to the library's,
    // the same in the build folder as installed.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" PLENWICK_SYNC_LIBRARY_DIR "/sync.so"));
}

const TSyncModule *Load(QString *Error) {
    if (Loaded)
        return Loaded;
    QLibrary library(Path());
    if (!WholeLibrary(library.fileName())) {
        if (Error)
            *Error = CannotLoad(QCoreApplication::translate(
                "SyncLibrary", "The file is damaged or not made for this computer."));
        return nullptr;
    }
    // Never unloaded: the module's functions run on the scheduler's threads
    // and its jobs outlive any one window.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry = reinterpret_cast<TSyncModuleEntry *>(library.resolve(SyncModuleEntryName));
    QString why;
    if (!entry)
        why = library.errorString();
    else if (const TSyncModule *module = entry();
             !module || module->Version != TSyncModule::CurrentVersion ||
             module->Size != sizeof(TSyncModule))
        why = QCoreApplication::translate("SyncLibrary",
                                          "It belongs to another version of Plenwick.");
    else
        Loaded = module;
    if (!Loaded && Error)
        *Error = CannotLoad(why);
    return Loaded;
}

} // namespace SyncLibrary
