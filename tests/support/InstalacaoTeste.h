#pragma once

#include <QString>
#include <QTemporaryDir>

// The program installed in a fresh temporary folder, on a machine with no
// network interfaces, while this lives: APPIMAGE points at
// "<raiz>/loja/pos.AppImage", so the files it keeps beside itself (backups,
// images) land in the test's own folder.
class InstalacaoTeste
{
public:
    InstalacaoTeste();
    ~InstalacaoTeste();
    InstalacaoTeste(const InstalacaoTeste &) = delete;
    InstalacaoTeste &operator=(const InstalacaoTeste &) = delete;

    QString raiz() const { return m_raiz.path(); }

private:
    QTemporaryDir m_raiz;
};
