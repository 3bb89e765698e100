/*
 * Lists a store's database path with its -wal, -shm and -journal siblings and tells whether a path
 * names any of them: first by cleaned absolute path, then by asking OperacoesFicheiro whether both
 * name one file.
 */
#include "FicheirosDaLoja.h"

#include "OperacoesFicheiro.h"

#include <QDir>
#include <QFileInfo>

QStringList FicheirosDaLoja::caminhos(const QString &loja)
{
    return {loja, loja + QStringLiteral("-wal"), loja + QStringLiteral("-shm"), loja + QStringLiteral("-journal")};
}

bool FicheirosDaLoja::eDaLoja(const QString &caminho, const QString &loja)
{
    if (caminho.isEmpty() || loja.isEmpty())
        return false;
    const QString escolhido = QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
    for (const QString &ficheiro : caminhos(loja)) {
        if (escolhido == QDir::cleanPath(QFileInfo(ficheiro).absoluteFilePath())
            || OperacoesFicheiro::mesmoFicheiro(caminho, ficheiro))
            return true;
    }
    return false;
}
