#include "TextoQuebravel.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {
const QChar QUEBRA(0x200B); // zero-width space

// Longer than any word of the program's own texts: only a quoted word is
// broken between its letters.
constexpr int PALAVRA_LONGA = 30;
// A folder's or a file's name in a path that fits a message box's line on
// the smallest screen (some 60 letters at 1024 pixels) starts a line rather
// than break: a backup's name with its date and time ("loja.sqlite.bak_"
// and 15 more, or a name typed for it and 23 more) stays whole.
constexpr int NOME_LONGO = 40;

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

// After each "/", and inside a name between it and the next only when the
// name is longer than a line may hold: a path breaks between its folders,
// where a reader looks for a break, before it breaks inside a name.
QString partirPalavra(QStringView palavra)
{
    const int longo = palavra.contains(QLatin1Char('/')) ? NOME_LONGO : PALAVRA_LONGA;
    QString partida;
    partida.reserve(palavra.size() * 2);
    for (qsizetype inicio = 0; inicio < palavra.size();) {
        const qsizetype barra = palavra.indexOf(QLatin1Char('/'), inicio);
        const qsizetype fim = barra < 0 ? palavra.size() : barra + 1;
        const QStringView nome = palavra.mid(inicio, fim - inicio);
        if (inicio > 0)
            partida += QUEBRA;
        if (nome.size() > longo)
            partida += partirEntreLetras(nome);
        else
            partida += nome;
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
        resultado += partirPalavra(m.capturedView());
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
