#pragma once

#include "CopiaBaseDados.h"

#include <QString>

#include <memory>

class DatabaseManager;
class QProgressDialog;
class QWidget;

// The long copies of the database (backups before a wipe, manual backups, the
// restore of a backup) run on a worker thread behind a modal progress dialog
// with a Cancel, so the screen keeps answering while a large store is copied.
// Each entry point is the data layer's operation of the same name, with its
// result and error text; a cancelled copy fails with t("erro.copia_cancelada")
// and leaves no file.
class CopiaComProgresso
{
public:
    static bool backupAutomatico(QWidget *pai, DatabaseManager *db, QString &caminho, QString &erro);
    static bool backupManual(QWidget *pai, DatabaseManager *db, const QString &nome, QString &caminho, QString &erro);
    static bool reporBackup(QWidget *pai, DatabaseManager *db, const QString &caminho, QString &erro);

    ~CopiaComProgresso();
    CopiaComProgresso(const CopiaComProgresso &) = delete;
    CopiaComProgresso &operator=(const CopiaComProgresso &) = delete;

private:
    CopiaComProgresso(QWidget *pai, const DatabaseManager *db);
    ExecutorCopia executor();
    CopiaBaseDados::Resultado executar(CopiaBaseDados &copia);
    QProgressDialog &dialogo();

    QWidget *m_pai;
    QString m_caminhoBd;
    std::unique_ptr<QProgressDialog> m_dialogo;
};
