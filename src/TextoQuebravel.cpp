#include "TextoQuebravel.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {
// A run this long fits any message's line whole; a longer one may break.
const int CORRIDA_INTEIRA = 30;
const QChar QUEBRA(0x200B);

// A break after each character as the reader sees it (an emoji or an accent
// mark stays with its letter).
QString quebrarCorrida(const QString &corrida)
{
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, corrida);
    QString resultado;
    qsizetype inicio = 0;
    for (qsizetype fim = letras.toNextBoundary(); fim > 0; fim = letras.toNextBoundary()) {
        if (inicio > 0)
            resultado += QUEBRA;
        resultado += QStringView(corrida).mid(inicio, fim - inicio);
        inicio = fim;
    }
    return resultado;
}
} // namespace

QString TextoQuebravel::comQuebras(const QString &texto)
{
    static const QRegularExpression longa(QStringLiteral("\\S{%1,}").arg(CORRIDA_INTEIRA + 1));
    QString resultado;
    qsizetype feito = 0;
    QRegularExpressionMatchIterator corridas = longa.globalMatch(texto);
    while (corridas.hasNext()) {
        const QRegularExpressionMatch corrida = corridas.next();
        resultado += QStringView(texto).mid(feito, corrida.capturedStart() - feito);
        resultado += quebrarCorrida(corrida.captured());
        feito = corrida.capturedEnd();
    }
    resultado += QStringView(texto).mid(feito);
    return resultado;
}
