/*
 * Builds image paths under the data folder, refusing any name that could reach outside it, checked
 * part by part between slashes.
 */
#include "PastaImagens.h"

#include "Arranque.h"

#include <QDir>
#include <QStringList>

QString pastaImagens()
{
    return pos_pastaDados() + QStringLiteral("/images");
}

bool nomeImagemDentroDaPasta(const QString &nome)
{
    if (nome.isEmpty() || nome.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(nome))
        return false;
    // A name such as "C:x.png" is not absolute, yet it names another drive.
    if (nome.size() >= 2 && nome.at(1) == QLatin1Char(':') && nome.at(0).isLetter())
        return false;
    for (const QChar c : nome)
        if (c.category() == QChar::Other_Control)
            return false;
    const QStringList partes = nome.split(QLatin1Char('/'));
    // An empty part catches a trailing or doubled slash.
    for (const QString &parte : partes)
        if (parte.isEmpty() || parte == QLatin1String(".."))
            return false;
    return true;
}

QString caminhoImagem(const QString &nome)
{
    return nomeImagemDentroDaPasta(nome) ? pastaImagens() + QLatin1Char('/') + nome : QString();
}
