#include "TextoQuebravel.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
const QChar QUEBRA(0x200B); // zero-width space: a line may break here
const QChar SEM_QUEBRA(0x2060); // word joiner: no line breaks here

// Longer than any word of the program's own texts: only a quoted word is
// broken between its letters.
constexpr int PALAVRA_LONGA = 30;
// A folder's or a file's name in a path that fits a message box's line on
// the smallest screen (some 60 letters at 1024 pixels) starts a line rather
// than break: a backup's name with its date and time ("loja.sqlite.bak_"
// and 15 more, or a name typed for it and 23 more) stays whole. Its "/" is
// not counted.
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

// A name that fits a line stays whole: the toolkit would break it where the
// Unicode rules let a line break, after a hyphen ("caixa-" then "1").
QString nomeInteiro(QStringView nome)
{
    QString inteiro;
    inteiro.reserve(nome.size() * 2);
    QTextBoundaryFinder quebras(QTextBoundaryFinder::Line, nome);
    qsizetype inicio = 0;
    for (qsizetype fim = quebras.toNextBoundary(); fim > 0 && fim < nome.size(); fim = quebras.toNextBoundary()) {
        inteiro += nome.mid(inicio, fim - inicio);
        inteiro += SEM_QUEBRA;
        inicio = fim;
    }
    inteiro += nome.mid(inicio);
    return inteiro;
}

int contarLetras(QStringView nome)
{
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, nome);
    int n = 0;
    while (letras.toNextBoundary() > 0)
        ++n;
    return n;
}

// A folder's or a file's name, not a "(" or a "/" before the path's root.
bool eNome(QStringView parte)
{
    return std::any_of(parte.cbegin(), parte.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A path breaks after a "/" between two names, where a reader looks for a
// break, and inside a name only when it is longer than a line may hold.
// No line ends in "(/" or in a root's "/": the toolkit breaks
// after any "/" before a letter, so a "/" that does not follow a name is
// joined to what comes after it. A short path needs no marks of its own
// between names: the toolkit breaks there already.
QString partirCaminho(QStringView palavra, bool longa)
{
    QString partida;
    partida.reserve(palavra.size() * 2);
    bool depoisDeNome = false;
    for (qsizetype inicio = 0; inicio < palavra.size();) {
        const qsizetype barra = palavra.indexOf(QLatin1Char('/'), inicio);
        const qsizetype fim = barra < 0 ? palavra.size() : barra;
        const QStringView nome = palavra.mid(inicio, fim - inicio);
        if (inicio > 0 && !(depoisDeNome && eNome(nome)))
            partida += SEM_QUEBRA;
        else if (inicio > 0 && longa)
            partida += QUEBRA;
        partida += longa && contarLetras(nome) > NOME_LONGO ? partirEntreLetras(nome) : nomeInteiro(nome);
        if (barra < 0)
            break;
        partida += QLatin1Char('/');
        depoisDeNome = eNome(nome);
        inicio = barra + 1;
    }
    return partida;
}

// Two words joined by one "/" ("Input/output", "e/ou"), not a path: a path
// has a root, an address's "//" or more than one "/".
bool eParDePalavras(QStringView palavra)
{
    const qsizetype barra = palavra.indexOf(QLatin1Char('/'));
    return palavra.count(QLatin1Char('/')) == 1 && eNome(palavra.left(barra)) && eNome(palavra.mid(barra + 1));
}

QString partirPalavra(QStringView palavra)
{
    const bool longa = palavra.size() > PALAVRA_LONGA;
    if (palavra.contains(QLatin1Char('/')) && !eParDePalavras(palavra))
        return partirCaminho(palavra, longa);
    // The toolkit would break after the "/" of a pair of words as in a path.
    return longa ? partirEntreLetras(palavra) : nomeInteiro(palavra);
}
} // namespace

QString TextoQuebravel::comQuebras(const QString &texto)
{
    // A long word, or any word with a "/" in it: a short path may stand where
    // a line ends too.
    static const QRegularExpression palavra(QStringLiteral("\\S{%1,}|\\S*/\\S*").arg(PALAVRA_LONGA + 1));
    QString resultado;
    qsizetype copiado = 0;
    for (auto it = palavra.globalMatch(texto); it.hasNext();) {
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
    return texto.remove(QUEBRA).remove(SEM_QUEBRA);
}
