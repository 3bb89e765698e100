#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

class QFileDialog;

// Names a listed file's type and icon from its name alone. The toolkit's own
// provider reads each file it cannot name by its extension to guess its
// type: that is an open and a close of the store's files (loja.sqlite, its
// -wal and -shm) whenever a file dialog lists the data folder, and a close
// drops every lock SQLite holds on that file in this process. Every file
// dialog of the program goes through `preparar`, which gives it this provider
// and the toolkit's own dialog (the desktop's reads the files it lists too).
class IconesPeloNome : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

    // Before the dialog is first shown: the listing it has started is named
    // as it arrives, on this thread, by the provider it then has.
    static void preparar(QFileDialog &dialogo);

private:
    QMimeType tipoPeloNome(const QFileInfo &info) const;

    QMimeDatabase m_tipos;
};
