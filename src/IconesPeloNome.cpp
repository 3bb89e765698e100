/*
 * A file icon provider that names a listed file's icon and type from its name's extension through
 * `QMimeDatabase`. `preparar` gives one shared instance to a file dialog and switches that dialog
 * to the toolkit's own widget.
 */
#include "IconesPeloNome.h"

#include <QCoreApplication>
#include <QFileDialog>

QMimeType IconesPeloNome::tipoPeloNome(const QFileInfo &info) const
{
    // `MatchExtension` looks at the name only, so the file is never opened. An unknown extension
    // yields the database's default type.
    return m_tipos.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon IconesPeloNome::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return icon(info.isRoot() ? Drive : Folder);
    const QMimeType tipo = tipoPeloNome(info);
    // Tries the type's own icon, then its generic one, then the plain file icon.
    const QIcon doTema = QIcon::fromTheme(tipo.iconName(), QIcon::fromTheme(tipo.genericIconName()));
    return doTema.isNull() ? icon(File) : doTema;
}

QString IconesPeloNome::type(const QFileInfo &info) const
{
    if (info.isRoot())
        return QCoreApplication::translate("QAbstractFileIconProvider", "Drive");
    if (info.isDir())
        return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
    const QMimeType tipo = tipoPeloNome(info);
    return tipo.comment().isEmpty() ? tipo.name() : tipo.comment();
}

void IconesPeloNome::preparar(QFileDialog &dialogo)
{
    // One for the program's life: the model's listing thread may still hold
    // it while a dialog is destroyed.
    static IconesPeloNome *const provedor = new IconesPeloNome;
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setIconProvider(provedor);
}
