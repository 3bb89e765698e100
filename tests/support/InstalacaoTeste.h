#pragma once

#include <QString>
#include <QTemporaryDir>

// A terminal for a test while this lives: in Portuguese, on a machine with no
// printers, serial ports or network interfaces, and installed in a fresh
// temporary folder. APPIMAGE points at "<raiz>/loja/pos.AppImage", so the
// files the program keeps beside itself (backups, images) land in the test's
// own folder.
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
