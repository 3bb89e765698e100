#include "TextoQuebravel.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {
const QChar QUEBRA(0x200B); // zero-width space

// Longer than any word of the program's own texts: only a quoted word is
// broken between its letters.
constexpr int PALAVRA_LONGA = 30;

// Between graphemes, so an accent is never parted from its letter.
QString partirEntreLetras(QStringView palavra)
{
    QString partida;
    partida.reserve(palavra.size() * 2);
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, palavra);
    qsizetype inicio = 0;
    for (qsizetype fim = letras.toNextBoundary(); fim > 0; fim = letras.toNextBoundary()) {
        if (inicio > 0)
            partida += QUEBRA;
        partida += palavra.mid(inicio, fim - inicio);
        inicio = fim;
    }
    return partida;
}
} // namespace

QString TextoQuebravel::comQuebras(const QString &texto)
{
    static const QRegularExpression palavraLonga(QStringLiteral("\\S{%1,}").arg(PALAVRA_LONGA + 1));
    QString resultado;
    qsizetype copiado = 0;
    for (auto it = palavraLonga.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        resultado += QStringView(texto).mid(copiado, m.capturedStart() - copiado);
        resultado += partirEntreLetras(m.capturedView());
        copiado = m.capturedEnd();
    }
    if (copiado == 0)
        return texto;
    resultado += QStringView(texto).mid(copiado);
    return resultado;
}

QString TextoQuebravel::semQuebras(QString texto)
{
    return texto.remove(QUEBRA);
}
