#include "PaginaImpressao.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {
const QChar QUEBRA(0x200B); // zero-width space: a break point that draws nothing

// On a 72 mm roll a column holds a word of this many letters: an everyday
// word, a heading or a name of that length never breaks.
constexpr int LETRAS_DE_PALAVRA_CURTA = 8;
// A word of everyday length ("Francesinha", "salteados"): the print goes
// smaller, down to 7 pt, before one breaks.
constexpr int LETRAS_DE_PALAVRA_CORRENTE = 12;
// The smallest text a customer or an inspector reads on paper, in CSS pixels
// (7 pt).
constexpr double MENOR_LETRA_PX = 7.0 * 96.0 / 72.0;
constexpr double PIXEIS_CSS_POR_PONTO = 96.0 / 72.0;

// What may break between any two letters, from the first resort to the last:
// the long runs, then also the words of everyday length, then also the short
// words, then also the headings, and last, only where a table does not fit
// even so at its smallest print, the numbers. A line kept on one line never
// breaks: a table that needs it (a 58 mm roll) lets its own wrap first.
enum Fase { SO_LONGOS, TAMBEM_CORRENTES, TAMBEM_CURTOS, TAMBEM_CABECALHOS, TAMBEM_NUMEROS, NUNCA };

// An amount, a quantity, a time, a date, a document's number or a code
// ("€25087,50", "12:30", "260001A/31", "B2"): a run at least half of whose
// letters are digits. A name that ends in one ("Menu 2", a 150-letter name
// and a 2) is words.
bool ehNumero(QStringView texto)
{
    qsizetype algarismos = 0;
    qsizetype letras = 0;
    for (const QChar c : texto) {
        algarismos += c.isDigit() ? 1 : 0;
        letras += c.isSpace() ? 0 : 1;
    }
    return algarismos > 0 && 2 * algarismos >= letras;
}

// A run the line breaking keeps on one line, where it stands.
struct Trecho
{
    int inicio; // in the document
    int tamanho;
    double largura; // whole, CSS pixels
    double partido; // broken between every two letters: its widest letter
    Fase fase; // the first resort in which it may break
    int letras = 0; // as a word's length is told: from its first letter or digit
    double corpo = 0.0; // the size of its text, CSS pixels; infinite for an image
    int palavras = 1; // the words it holds: a line kept whole holds them all
};

// The letters of a run as a word's length is told: a mark glued before its
// first letter (a cancelled line's "–") adds none.
int letrasDaPalavra(QStringView trecho)
{
    qsizetype primeira = 0;
    while (primeira < trecho.size() && !trecho.at(primeira).isLetterOrNumber())
        ++primeira;
    return int(trecho.size() - std::min(primeira, trecho.size() - 1));
}

// The widths of the document's texts, one set of metrics per character format.
class Medidas
{
public:
    explicit Medidas(const QTextDocument &documento) : m_documento(documento) {}

    double largura(const QTextFragment &fragmento, const QString &texto)
    {
        Fonte &fonte = de(fragmento);
        if (fonte.imagem >= 0)
            return fonte.imagem * texto.size();
        m_menorLetra = std::min(m_menorLetra, fonte.tamanho);
        // The same words come back row after row.
        auto medida = fonte.larguras.constFind(texto);
        if (medida == fonte.larguras.constEnd())
            medida = fonte.larguras.insert(texto, fonte.metricas.horizontalAdvance(texto));
        return *medida;
    }

    // The widest of the letters of `texto`.
    double maiorLetra(const QTextFragment &fragmento, QStringView texto)
    {
        Fonte &fonte = de(fragmento);
        double maior = 0.0;
        for (const QChar letra : texto) {
            const ushort codigo = letra.unicode();
            double largura;
            if (codigo < fonte.latin1.size()) {
                if (fonte.latin1[codigo] < 0)
                    fonte.latin1[codigo] = fonte.metricas.horizontalAdvance(letra);
                largura = fonte.latin1[codigo];
            } else {
                largura = fonte.metricas.horizontalAdvance(letra);
            }
            maior = std::max(maior, largura);
        }
        return maior;
    }

    // The size of the smallest text measured, in CSS pixels.
    double menorLetra() const { return m_menorLetra; }

    // The size of a fragment's text, in CSS pixels; infinite for an image.
    double tamanho(const QTextFragment &fragmento)
    {
        const Fonte &fonte = de(fragmento);
        return fonte.imagem >= 0 ? std::numeric_limits<double>::infinity() : fonte.tamanho;
    }

private:
    struct Fonte
    {
        QFontMetricsF metricas;
        double tamanho;
        double imagem; // the width of an image, or -1 for text
        std::array<double, 256> latin1;
        QHash<QString, double> larguras;
    };

    Fonte &de(const QTextFragment &fragmento)
    {
        auto achada = m_fontes.find(fragmento.charFormatIndex());
        if (achada == m_fontes.end()) {
            const QTextCharFormat formato = fragmento.charFormat();
            const QFont letra = formato.font().resolve(m_documento.defaultFont());
            const double tamanho = letra.pixelSize() > 0 ? double(letra.pixelSize())
                                                         : letra.pointSizeF() * PIXEIS_CSS_POR_PONTO;
            const double imagem = formato.isImageFormat() ? formato.toImageFormat().width() : -1.0;
            auto fonte = std::make_unique<Fonte>(Fonte{QFontMetricsF(letra), tamanho, imagem, {}, {}});
            fonte->latin1.fill(-1.0);
            achada = m_fontes.emplace(fragmento.charFormatIndex(), std::move(fonte)).first;
        }
        return *achada->second;
    }

    const QTextDocument &m_documento;
    std::unordered_map<int, std::unique_ptr<Fonte>> m_fontes;
    double m_menorLetra = std::numeric_limits<double>::infinity();
};

// The runs of one block, its widest line unbroken and its smallest text.
struct Linhas
{
    QList<Trecho> trechos;
    double natural = 0.0;
    double menorLetra = std::numeric_limits<double>::infinity();
};

// A block's text, piece by piece as its fragments hold it.
class TextoDoBloco
{
public:
    TextoDoBloco(const QTextBlock &bloco, Medidas &medidas) : m_medidas(medidas), m_texto(bloco.text())
    {
        const int posicao = bloco.position();
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            const int inicio = f.fragment().position() - posicao;
            m_pedacos.append({f.fragment(), inicio, inicio + f.fragment().length()});
        }
    }

    const QString &texto() const { return m_texto; }

    double menorLetra() const
    {
        double menor = std::numeric_limits<double>::infinity();
        for (const Pedaco &p : m_pedacos)
            menor = std::min(menor, m_medidas.tamanho(p.fragmento));
        return menor;
    }

    // The size of the text at `posicao` of the block.
    double letraEm(int posicao) const
    {
        for (const Pedaco &p : m_pedacos)
            if (posicao >= p.inicio && posicao < p.fim)
                return m_medidas.tamanho(p.fragmento);
        return std::numeric_limits<double>::infinity();
    }

    // The width of [de, ate) of the block's text.
    double largura(int de, int ate) const
    {
        double total = 0.0;
        emPedacos(de, ate, [&](const QTextFragment &f, int inicio, int fim) {
            total += m_medidas.largura(f, m_texto.mid(inicio, fim - inicio));
        });
        return total;
    }

    double maiorLetra(int de, int ate) const
    {
        double maior = 0.0;
        emPedacos(de, ate, [&](const QTextFragment &f, int inicio, int fim) {
            maior = std::max(maior, m_medidas.maiorLetra(f, QStringView(m_texto).mid(inicio, fim - inicio)));
        });
        return maior;
    }

private:
    struct Pedaco
    {
        QTextFragment fragmento;
        int inicio; // in the block
        int fim;
    };

    // Calls `f` with each fragment's piece of [de, ate).
    template <typename F>
    void emPedacos(int de, int ate, F &&f) const
    {
        for (const Pedaco &p : m_pedacos) {
            const int inicio = std::max(de, p.inicio);
            const int fim = std::min(ate, p.fim);
            if (inicio < fim)
                f(p.fragmento, inicio, fim);
        }
    }

    Medidas &m_medidas;
    const QString m_texto;
    QList<Pedaco> m_pedacos;
};

int semEspacoNoFim(const QString &texto, int de, int ate)
{
    while (ate > de && (texto.at(ate - 1).isSpace() || texto.at(ate - 1) == QUEBRA))
        --ate;
    return ate;
}

// The runs of a block and its widest line: a block kept on one line is one
// run a line, never broken; in any other, a run goes from one of the places
// where the line breaking may break the line to the next. `fase` is when a
// long run may break; a word of everyday length, or a short one, later, and
// a number last.
Linhas lerBloco(const QTextBlock &bloco, Medidas &medidas, Fase fase)
{
    Linhas linhas;
    const TextoDoBloco texto(bloco, medidas);
    const QString &t = texto.texto();
    const int posicao = bloco.position();
    const bool inteiro = bloco.blockFormat().nonBreakableLines();
    linhas.menorLetra = texto.menorLetra();
    // Lines a <br> ends, each measured unbroken.
    int inicioLinha = 0;
    for (int i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t.at(i) != QChar::LineSeparator)
            continue;
        const int fim = semEspacoNoFim(t, inicioLinha, i);
        if (fim > inicioLinha) {
            const double largura = texto.largura(inicioLinha, fim);
            linhas.natural = std::max(linhas.natural, largura);
            if (inteiro) {
                const QStringView linha = QStringView(t).mid(inicioLinha, fim - inicioLinha);
                linhas.trechos.append({posicao + inicioLinha, fim - inicioLinha, largura, largura, NUNCA,
                                       int(linha.size()), texto.letraEm(inicioLinha),
                                       int(linha.count(QLatin1Char(' '))) + 1});
            }
        }
        inicioLinha = i + 1;
    }
    if (inteiro)
        return linhas;
    QTextBoundaryFinder quebras(QTextBoundaryFinder::Line, t);
    int inicio = 0;
    for (int p = quebras.toNextBoundary(); p > 0; p = quebras.toNextBoundary()) {
        const int fim = semEspacoNoFim(t, inicio, p);
        if (fim > inicio) {
            const QStringView trecho = QStringView(t).mid(inicio, fim - inicio);
            const int letras = letrasDaPalavra(trecho);
            const Fase desta = ehNumero(trecho)                       ? TAMBEM_NUMEROS
                               : letras <= LETRAS_DE_PALAVRA_CURTA    ? std::max(fase, TAMBEM_CURTOS)
                               : letras <= LETRAS_DE_PALAVRA_CORRENTE ? std::max(fase, TAMBEM_CORRENTES)
                                                                      : fase;
            linhas.trechos.append({posicao + inicio, fim - inicio, texto.largura(inicio, fim),
                                   texto.maiorLetra(inicio, fim), desta, letras, texto.letraEm(inicio)});
        }
        inicio = p;
    }
    return linhas;
}

// Whatever stands beside a block's text on its line: its margins and indent.
double margensDoBloco(const QTextBlock &bloco)
{
    const QTextBlockFormat f = bloco.blockFormat();
    return f.leftMargin() + f.rightMargin() + std::max(0.0, f.textIndent());
}

// What a frame takes from its parent's width around its contents.
double bordasDoQuadro(const QTextFrameFormat &f)
{
    return f.leftMargin() + f.rightMargin() + 2 * (f.padding() + f.border());
}

// What a cell takes beside its text: its padding, its own or the table's,
// and, where neighbouring cells share their borders, half of each side's.
double folgaDaCelula(const QTextTableCellFormat &f, const QTextTableFormat &tabela)
{
    const auto lado = [&](QTextFormat::Property p, double valor, double outro) {
        return f.hasProperty(p) ? valor : outro;
    };
    double folga = lado(QTextFormat::TableCellLeftPadding, f.leftPadding(), tabela.cellPadding())
                   + lado(QTextFormat::TableCellRightPadding, f.rightPadding(), tabela.cellPadding());
    if (tabela.borderCollapse())
        folga += (lado(QTextFormat::TableCellLeftBorder, f.leftBorder(), tabela.border())
                  + lado(QTextFormat::TableCellRightBorder, f.rightBorder(), tabela.border()))
                 / 2;
    return folga;
}

// What a table's format takes beside its columns' own cells, as Qt lays it
// out: an empty table of the same format and first row's cells, laid out as
// narrow as it goes, less what each cell takes, is the width of its borders,
// spacing and margins; two such tables one under the other show how far the
// second must rise for its top border to lie on the first's bottom one. Tables
// of one format share it.
struct Contornos
{
    double largura = 0.0;
    double juncao = 0.0;
};

class ContornosDasTabelas
{
public:
    Contornos de(QTextTable *tabela)
    {
        const QTextTableFormat formato = tabela->format();
        QList<QTextFormat> celulas;
        for (int c = 0; c < tabela->columns(); ++c)
            celulas.append(tabela->cellAt(0, c).format());
        for (const Conhecido &k : std::as_const(m_conhecidos))
            if (k.formato == formato && k.celulas == celulas)
                return k.contornos;
        const Contornos contornos = medir(formato, celulas);
        m_conhecidos.append({formato, celulas, contornos});
        return contornos;
    }

private:
    struct Conhecido
    {
        QTextTableFormat formato;
        QList<QTextFormat> celulas;
        Contornos contornos;
    };

    static Contornos medir(const QTextTableFormat &formato, const QList<QTextFormat> &celulas)
    {
        QTextDocument ensaio;
        ensaio.setDocumentMargin(0);
        ensaio.setUndoRedoEnabled(false);
        QTextCursor cursor(&ensaio);
        // The first row as the table's, the others of the table's own cells.
        QTextTable *primeira = cursor.insertTable(3, int(celulas.size()), formato);
        double proprias = 0.0;
        for (int c = 0; c < celulas.size(); ++c) {
            const QTextTableCellFormat f = celulas.at(c).toTableCellFormat();
            primeira->cellAt(0, c).setFormat(f);
            proprias += std::max(1.0, std::ceil(folgaDaCelula(f, formato)));
        }
        cursor.movePosition(QTextCursor::End);
        QTextTable *segunda = cursor.insertTable(1, int(celulas.size()), formato);
        ensaio.setTextWidth(1);
        QAbstractTextDocumentLayout *disposicao = ensaio.documentLayout();
        const auto topo = [disposicao](QTextTable *t, int linha) {
            return disposicao->blockBoundingRect(t->cellAt(linha, 0).firstCursorPosition().block()).top();
        };
        const double passo = topo(primeira, 2) - topo(primeira, 1);
        return {disposicao->frameBoundingRect(primeira).width() - proprias,
                std::max(0.0, topo(segunda, 0) - topo(primeira, 2) - passo)};
    }

    QList<Conhecido> m_conhecidos;
};

struct Celula
{
    int coluna;
    int colunas;
    double folga; // its padding and the margins of its blocks
    double natural; // its widest line unbroken, folga included
    QList<Trecho> trechos;
};

// Qt's table layout takes, for each column, the narrowest and the widest of
// its cells (a cell spanning several shares them out, from its first column
// on), then gives the columns their narrowest widths and shares what is left
// of the table's width among them, as far as each one's widest. Tables of one
// format that follow each other with nothing between them, nor any margin
// above or below, are one table written in parts (a long table lays out
// faster so): their columns are shared, and only the first part's first row
// holds headings.
class Tabela
{
public:
    Tabela(QTextTable *tabela, double fora, const Contornos &contornos, Medidas &medidas)
        : m_colunas(tabela->columns())
        , m_formato(tabela->format())
        , m_fora(fora)
        , m_excesso(contornos.largura)
        , m_juncao(contornos.juncao)
    {
        m_restricoes = m_formato.columnWidthConstraints();
        m_restricoes.resize(m_colunas);
        acrescentar(tabela, true, medidas);
    }

    // Whether `tabela`, right after this one, is a part of it.
    bool continuadaPor(const QTextTable *tabela) const
    {
        return tabela->columns() == m_colunas && semColunas(tabela->format()) == semColunas(m_formato)
               && m_formato.topMargin() == 0 && m_formato.bottomMargin() == 0;
    }

    void continuar(QTextTable *tabela, Medidas &medidas) { acrescentar(tabela, false, medidas); }

    // The size of the table's smallest text, in CSS pixels.
    double menorLetra() const { return m_menorLetra; }

    // The width the document's page must have for the table to fit with
    // the runs of `fase` and before broken, its text `escala` times its size.
    double precisa(Fase fase, double escala = 1.0) const
    {
        double colunas = m_excesso;
        for (double m : minimosCom(fase, {}, escala))
            colunas += m;
        const QTextLength l = m_formato.width();
        if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
            colunas *= 100.0 / std::min(100.0, l.rawValue());
        return m_fora + colunas;
    }

    // The columns' widths on a page `largura` wide with the resort `fase`,
    // and the runs to break there: those wider than the column they end up
    // in. Qt's own share of the width is kept where it breaks no more runs;
    // where it gives room to a column whose runs break anyway, the room goes
    // where it keeps words whole.
    std::pair<QList<double>, QList<Trecho>> dispor(double largura, Fase fase) const
    {
        const double disponivel = paraColunas(largura);
        QList<double> colunas = comoOQt(fase, disponivel);
        QList<Trecho> partir = quePartem(colunas, fase);
        if (partir.isEmpty())
            return {colunas, partir};
        const QList<double> poupadas = distribuir(poupar(fase, disponivel), disponivel);
        QList<Trecho> partirPoupadas = quePartem(poupadas, fase);
        if (partirPoupadas.size() < partir.size())
            return {poupadas, partirPoupadas};
        return {colunas, partir};
    }

    // The columns' widths Qt's own share gives on a page `largura` wide with
    // the resort `fase`.
    QList<double> partilhaDoQt(double largura, Fase fase) const { return comoOQt(fase, paraColunas(largura)); }

    // Gives each part the columns' widths as decided, so that Qt's layout
    // takes them as they are, and lays a part over the one above by its
    // border, so that where they meet prints as one rule.
    void fixarColunas(const QList<double> &colunas) const
    {
        QList<QTextLength> fixas;
        for (double largura : colunas)
            fixas.append(QTextLength(QTextLength::FixedLength, largura));
        for (QTextTable *parte : m_partes) {
            QTextTableFormat f = parte->format();
            f.setColumnWidthConstraints(fixas);
            if (parte != m_partes.first())
                f.setTopMargin(-m_juncao);
            parte->setFormat(f);
        }
    }

    // Measures the table again, once its text changed size or its cells kept
    // on one line were let wrap.
    void medirDeNovo(const QTextDocument &documento)
    {
        Medidas medidas(documento);
        const QList<QTextTable *> partes = m_partes;
        m_partes.clear();
        m_celulas.clear();
        m_menorLetra = std::numeric_limits<double>::infinity();
        for (QTextTable *parte : partes)
            acrescentar(parte, parte == partes.first(), medidas);
    }

    // The largest share of its size, down to `menor`, at which the table's
    // text lets it fit a page `largura` wide with only its long runs broken;
    // `menor` where none does.
    double escalaQueCabe(double largura, double menor) const
    {
        if (precisa(SO_LONGOS, menor) > largura)
            return menor;
        double cabe = menor;
        double naoCabe = 1.0;
        for (int volta = 0; volta < 32; ++volta) {
            const double meio = (cabe + naoCabe) / 2;
            (precisa(SO_LONGOS, meio) <= largura ? cabe : naoCabe) = meio;
        }
        return cabe;
    }

    // Sets the table's text `escala` times its size, in whole pixels, none
    // under `menorLetra` pixels.
    void encolher(QTextDocument &documento, double escala, double menorLetra)
    {
        m_reducao = Reducao{escala, menorLetra};
        QList<std::pair<QTextFragment, QTextCharFormat>> mudados;
        emCadaBloco([&](const QTextBlock &bloco, bool) {
            for (auto f = bloco.begin(); !f.atEnd(); ++f) {
                QTextCharFormat formato = f.fragment().charFormat();
                if (formato.isImageFormat())
                    continue;
                const QFont letra = formato.font().resolve(documento.defaultFont());
                const double tamanho = letra.pixelSize() > 0 ? double(letra.pixelSize())
                                                             : letra.pointSizeF() * PIXEIS_CSS_POR_PONTO;
                const double novo = std::max(menorLetra, std::floor(tamanho * escala + 1e-6));
                if (novo >= tamanho)
                    continue;
                formato.clearProperty(QTextFormat::FontPointSize);
                formato.setProperty(QTextFormat::FontPixelSize, int(novo));
                mudados.append({f.fragment(), formato});
            }
        });
        QTextCursor cursor(&documento);
        cursor.beginEditBlock();
        for (const auto &[fragmento, formato] : std::as_const(mudados)) {
            cursor.setPosition(fragmento.position());
            cursor.setPosition(fragmento.position() + fragmento.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(formato);
        }
        cursor.endEditBlock();
    }

    // The size, in CSS pixels, a text of the table of `corpo` pixels prints
    // at once its text was set smaller (as `encolher` sets it).
    double corpoImpresso(double corpo) const
    {
        if (!m_reducao)
            return corpo;
        return std::min(corpo, std::max(m_reducao->menorLetra, std::floor(corpo * m_reducao->escala + 1e-6)));
    }

    // Calls `f` with each run of the table's cells.
    template <typename F>
    void emCadaTrecho(F &&f) const
    {
        for (const Celula &c : m_celulas)
            for (const Trecho &t : c.trechos)
                f(t);
    }

    // Lets the table's blocks kept on one line wrap: those of its headings
    // that hold no number, or all. Whether any did.
    bool soltar(QTextDocument &documento, bool soCabecalhos) const
    {
        QList<QTextBlock> soltos;
        emCadaBloco([&](const QTextBlock &bloco, bool cabecalho) {
            if (bloco.blockFormat().nonBreakableLines() && (!soCabecalhos || (cabecalho && !ehNumero(bloco.text()))))
                soltos.append(bloco);
        });
        QTextCursor cursor(&documento);
        cursor.beginEditBlock();
        for (const QTextBlock &bloco : std::as_const(soltos)) {
            QTextBlockFormat formato = bloco.blockFormat();
            formato.setNonBreakableLines(false);
            cursor.setPosition(bloco.position());
            cursor.setBlockFormat(formato);
        }
        cursor.endEditBlock();
        return !soltos.isEmpty();
    }

private:
    // Calls `f` with each block of the table's cells and whether it is in a
    // heading, in the order the table is read.
    template <typename F>
    void emCadaBloco(F &&f) const
    {
        for (QTextTable *parte : m_partes)
            for (int c = 0; c < m_colunas; ++c)
                for (int r = 0; r < parte->rows(); ++r) {
                    const QTextTableCell celula = parte->cellAt(r, c);
                    if (celula.row() != r || celula.column() != c)
                        continue;
                    for (QTextFrame::iterator i = celula.begin(); !i.atEnd(); ++i)
                        if (i.currentBlock().isValid())
                            f(i.currentBlock(), parte == m_partes.first() && r == 0);
                }
    }

    static QTextTableFormat semColunas(QTextTableFormat f)
    {
        f.clearColumnWidthConstraints();
        return f;
    }

    void acrescentar(QTextTable *tabela, bool comCabecalhos, Medidas &medidas)
    {
        m_partes.append(tabela);
        // In the order Qt's layout reads the cells: column by column.
        for (int c = 0; c < m_colunas; ++c) {
            for (int r = 0; r < tabela->rows(); ++r) {
                const QTextTableCell celula = tabela->cellAt(r, c);
                if (celula.row() != r || celula.column() != c)
                    continue;
                m_celulas.append(lerCelula(tabela, celula, comCabecalhos && r == 0, medidas));
            }
        }
    }

    Celula lerCelula(QTextTable *tabela, const QTextTableCell &celula, bool cabecalho, Medidas &medidas)
    {
        const double folga = folgaDaCelula(celula.format().toTableCellFormat(), tabela->format());
        Celula c{celula.column(), celula.columnSpan(), 0.0, 0.0, {}};
        double margens = 0.0;
        for (QTextFrame::iterator i = celula.begin(); !i.atEnd(); ++i) {
            const QTextBlock bloco = i.currentBlock();
            if (!bloco.isValid())
                continue;
            Linhas linhas = lerBloco(bloco, medidas, cabecalho ? TAMBEM_CABECALHOS : SO_LONGOS);
            m_menorLetra = std::min(m_menorLetra, linhas.menorLetra);
            margens = std::max(margens, margensDoBloco(bloco));
            c.natural = std::max(c.natural, linhas.natural + margensDoBloco(bloco));
            c.trechos.append(std::move(linhas.trechos));
        }
        c.folga = folga + margens;
        c.natural += folga;
        return c;
    }

    // The width the columns share on a page `largura` wide.
    double paraColunas(double largura) const
    {
        const QTextLength l = m_formato.width();
        double quadro = largura - m_fora;
        if (l.type() == QTextLength::PercentageLength)
            quadro *= std::min(100.0, l.rawValue()) / 100.0;
        else if (l.type() == QTextLength::FixedLength)
            quadro = std::min(quadro, l.rawValue());
        return quadro - m_excesso;
    }

    // The width a cell's text has inside `colunas`.
    double larguraDe(const Celula &c, const QList<double> &colunas) const
    {
        double soma = 0.0;
        for (int i = c.coluna; i < c.coluna + c.colunas && i < colunas.size(); ++i)
            soma += colunas.at(i);
        return soma - c.folga;
    }

    // A cell's width shared out over the columns it spans, as Qt does.
    static void repartir(double largura, int de, int colunas, QList<double> &porColuna, const QList<double> *piso)
    {
        for (int n = 0; n < colunas && de + n < porColuna.size(); ++n) {
            double parte = largura / (colunas - n);
            if (piso)
                parte = std::max(parte, piso->at(de + n));
            porColuna[de + n] = std::ceil(std::max(porColuna.at(de + n), parte));
            largura -= porColuna.at(de + n);
            if (largura <= 0)
                break;
        }
    }

    // Qt's share of `disponivel`, each run of `fase` and before broken where
    // it does not fit: a run left whole widens its column, which may leave
    // less to another, until the widths stand.
    QList<double> comoOQt(Fase fase, double disponivel) const
    {
        QList<double> colunas = distribuir(minimosCom(fase, {}), disponivel);
        for (int volta = 0; volta < 64; ++volta) {
            const QList<double> seguintes = distribuir(minimosCom(fase, colunas), disponivel);
            if (seguintes == colunas)
                break;
            colunas = seguintes;
        }
        return colunas;
    }

    // The runs of `fase` and before that do not fit the columns `colunas`.
    QList<Trecho> quePartem(const QList<double> &colunas, Fase fase) const
    {
        QList<Trecho> partir;
        for (const Celula &c : m_celulas) {
            const double cabe = larguraDe(c, colunas);
            for (const Trecho &t : c.trechos)
                if (t.fase <= fase && t.largura > cabe)
                    partir.append(t);
        }
        return partir;
    }

    // Each column at its narrowest, every run of `fase` and before broken,
    // then widened run by run as far as `disponivel` allows, so that the run
    // fits whole: the runs kept last first (headings, then short words, then
    // words of everyday length, then long runs), and of those the one that
    // costs least room first. A run in a cell over several columns only fits
    // as the columns come.
    QList<double> poupar(Fase fase, double disponivel) const
    {
        QList<double> colunas = minimosCom(fase, {});
        double resto = disponivel;
        for (double c : colunas)
            resto -= c;
        // What each column needs for each run to fit, by resort, narrowest first.
        QList<std::array<QList<double>, NUNCA>> precisas(m_colunas);
        for (const Celula &c : m_celulas)
            if (c.colunas == 1)
                for (const Trecho &t : c.trechos)
                    if (t.fase <= fase)
                        precisas[c.coluna][t.fase].append(std::ceil(t.largura + c.folga));
        for (auto &porFase : precisas)
            for (QList<double> &lista : porFase)
                std::sort(lista.begin(), lista.end());
        for (;;) {
            int melhor = -1;
            double custo = std::numeric_limits<double>::infinity();
            for (int f = fase; f >= SO_LONGOS && melhor < 0; --f) {
                for (int c = 0; c < m_colunas; ++c) {
                    const QList<double> &lista = precisas.at(c)[f];
                    const auto seguinte = std::upper_bound(lista.cbegin(), lista.cend(), colunas.at(c));
                    if (seguinte != lista.cend() && *seguinte - colunas.at(c) <= resto && *seguinte - colunas.at(c) < custo) {
                        custo = *seguinte - colunas.at(c);
                        melhor = c;
                    }
                }
            }
            if (melhor < 0)
                return colunas;
            colunas[melhor] += custo;
            resto -= custo;
        }
    }

    // Each column's narrowest with the runs of `fase` and before broken where
    // they do not fit `colunas` (all of them when `colunas` is empty), the
    // text `escala` times its size.
    QList<double> minimosCom(Fase fase, const QList<double> &colunas, double escala = 1.0) const
    {
        QList<double> minimos(m_colunas, 1.0);
        for (const Celula &c : m_celulas) {
            const double cabe = colunas.isEmpty() ? -1.0 : larguraDe(c, colunas);
            double maior = 0.0;
            for (const Trecho &t : c.trechos)
                maior = std::max(maior, t.fase <= fase && t.largura > cabe ? t.partido : t.largura);
            repartir(maior * escala + c.folga, c.coluna, c.colunas, minimos, nullptr);
        }
        return minimos;
    }

    // Qt's share of `disponivel` among the columns: fixed ones first, those
    // given a percentage next, and what is left to the others, as far as
    // each one's widest, then evenly.
    QList<double> distribuir(const QList<double> &minimos, double disponivel) const
    {
        QList<double> maximos(m_colunas, 0.0);
        for (const Celula &c : m_celulas)
            repartir(c.natural, c.coluna, c.colunas, maximos, &minimos);
        QList<double> larguras(m_colunas, 0.0);
        double resto = disponivel;
        double percentagem = 0.0;
        double somaMinimos = 0.0;
        QList<int> variaveis;
        for (int i = 0; i < m_colunas; ++i) {
            const QTextLength &r = m_restricoes.at(i);
            if (r.type() == QTextLength::FixedLength) {
                larguras[i] = std::max(r.rawValue(), minimos.at(i));
                resto -= larguras.at(i);
            } else if (r.type() == QTextLength::PercentageLength) {
                percentagem += r.rawValue();
            } else {
                variaveis.append(i);
                larguras[i] = minimos.at(i);
                resto -= minimos.at(i);
            }
            somaMinimos += minimos.at(i);
        }
        double minimosDepois = somaMinimos;
        for (int i = 0; i < m_colunas; ++i) {
            minimosDepois -= minimos.at(i);
            const QTextLength &r = m_restricoes.at(i);
            if (r.type() != QTextLength::PercentageLength)
                continue;
            const double pedida = disponivel * r.rawValue() / 100.0;
            const double maxima = resto - minimosDepois;
            larguras[i] = pedida >= minimos.at(i) && maxima > minimos.at(i)
                              ? std::clamp(pedida, minimos.at(i), maxima)
                              : minimos.at(i);
            resto -= larguras.at(i);
        }
        if (variaveis.isEmpty() || resto <= 0)
            return larguras;
        // Until what is left no longer moves (Qt counts in 64ths of a pixel).
        for (double antes = resto + 1; resto > 0 && antes - resto >= 1.0 / 64;) {
            antes = resto;
            for (int k = 0; k < variaveis.size(); ++k) {
                const int c = variaveis.at(k);
                const double mais = std::min(std::max(0.0, maximos.at(c) - larguras.at(c)),
                                             resto / (variaveis.size() - k));
                larguras[c] += mais;
                resto -= mais;
            }
        }
        // A table as wide as its text is not widened further.
        const QTextLength l = m_formato.width();
        if (resto > 0 && (l.type() != QTextLength::VariableLength || l.rawValue() != 0))
            for (int c : variaveis)
                larguras[c] += resto / variaveis.size();
        return larguras;
    }

    QList<QTextTable *> m_partes;
    int m_colunas;
    QTextTableFormat m_formato;
    QList<QTextLength> m_restricoes;
    double m_fora; // what the frames around the table take from the page
    double m_excesso; // borders and spacing beside the columns
    double m_juncao; // how far a part rises to lay its top border on the one above
    QList<Celula> m_celulas;
    double m_menorLetra = std::numeric_limits<double>::infinity();
    struct Reducao
    {
        double escala;
        double menorLetra;
    };
    std::optional<Reducao> m_reducao; // how much smaller its text was set
};

// The runs outside tables, with the room their blocks leave them.
struct Solto
{
    double margens;
    QList<Trecho> trechos;
};

// Everything of the document that decides its layout on paper.
struct Medicao
{
    double fora = 0.0; // the root frame's margins
    double margemDireita = 0.0; // the root frame's margin at the right: inside the paper
    QList<Tabela> tabelas;
    QList<Solto> soltos;
    double menorLetra = std::numeric_limits<double>::infinity();
};

void lerQuadro(QTextFrame *quadro, double fora, Medidas &medidas, ContornosDasTabelas &contornos, Medicao &m)
{
    bool seguida = false; // nothing but empty lines since the last table
    for (QTextFrame::iterator i = quadro->begin(); !i.atEnd(); ++i) {
        if (QTextFrame *filho = i.currentFrame()) {
            auto *tabela = qobject_cast<QTextTable *>(filho);
            if (!tabela) {
                lerQuadro(filho, fora + bordasDoQuadro(filho->frameFormat()), medidas, contornos, m);
                seguida = false;
            } else if (tabela->rows() > 0 && tabela->columns() > 0) {
                if (seguida && m.tabelas.last().continuadaPor(tabela))
                    m.tabelas.last().continuar(tabela, medidas);
                else
                    m.tabelas.append(Tabela(tabela, fora, contornos.de(tabela), medidas));
                seguida = true;
            }
            continue;
        }
        const QTextBlock bloco = i.currentBlock();
        if (!bloco.isValid())
            continue;
        seguida = seguida && bloco.length() <= 1;
        m.soltos.append({fora + margensDoBloco(bloco), lerBloco(bloco, medidas, SO_LONGOS).trechos});
    }
}

Medicao medir(const QTextDocument &documento)
{
    Medicao m;
    Medidas medidas(documento);
    ContornosDasTabelas contornos;
    m.fora = bordasDoQuadro(documento.rootFrame()->frameFormat());
    m.margemDireita = documento.rootFrame()->frameFormat().rightMargin();
    lerQuadro(documento.rootFrame(), m.fora, medidas, contornos, m);
    m.menorLetra = medidas.menorLetra();
    return m;
}

// The width a page must have for the document to print with the runs of
// `fase` and before broken, and nothing else.
double larguraPrecisa(const Medicao &m, Fase fase)
{
    double precisa = 0.0;
    for (const Tabela &t : m.tabelas)
        precisa = std::max(precisa, t.precisa(fase));
    for (const Solto &s : m.soltos)
        for (const Trecho &t : s.trechos)
            if (t.fase > fase)
                precisa = std::max(precisa, s.margens + t.largura);
    return precisa;
}

// Whether the document holds every heading, every cell kept on one line and
// every word of up to 8 letters whole on a page `largura` wide.
bool cabeNaLargura(const Medicao &m, double largura)
{
    return larguraPrecisa(m, TAMBEM_CORRENTES) <= largura;
}

// The first resort, up to `ultima`, in which a table fits a page `largura`
// wide; `ultima` where none does.
Fase faseNaLargura(const Tabela &t, double largura, Fase ultima = TAMBEM_CABECALHOS)
{
    Fase fase = SO_LONGOS;
    while (fase < ultima && t.precisa(fase) > largura)
        fase = Fase(fase + 1);
    return fase;
}

// The smallest share of its size a document prints at: its smallest text at 7 pt.
double menorEscalaDe(const Medicao &m)
{
    return std::isfinite(m.menorLetra) ? std::min(1.0, MENOR_LETRA_PX / m.menorLetra) : 1.0;
}

// The smallest text, in whole CSS pixels, that prints at 7 pt or more on a
// document printed `escala` times its size.
double menorLetraNaEscala(double escala)
{
    return std::ceil(MENOR_LETRA_PX / escala - 1e-6);
}

// The share of its size a table's text may go down to on a document printed
// `escala` times its size: where its smallest text prints at 7 pt.
double menorEscalaDaTabela(const Tabela &t, double escala)
{
    return std::min(1.0, menorLetraNaEscala(escala) / t.menorLetra());
}

// The width a table takes and the resort in which it fits there; whether
// cells it kept on one line had to wrap.
struct Ajuste
{
    double largura;
    Fase fase;
    bool soltou = false;
};

// Where a table fits a page `largura` wide whose document keeps a margin
// `margem` at its right, inside the paper, with only its long runs broken:
// in the page's text, else in that margin too; none where it does not.
std::optional<Ajuste> comPalavrasInteiras(const Tabela &t, double largura, double margem)
{
    // The page is the widest table's width divided and multiplied back.
    constexpr double ARREDONDAMENTO = 1e-6;
    const double precisa = t.precisa(SO_LONGOS);
    if (precisa <= largura + ARREDONDAMENTO)
        return Ajuste{largura, SO_LONGOS};
    if (precisa <= largura + margem + ARREDONDAMENTO)
        return Ajuste{precisa, SO_LONGOS};
    return std::nullopt;
}

// The width and resort in which a table fits a page `largura` wide, whose
// document keeps a margin `margem` at its right, on a document printed
// `escala` times its size. A table keeps its size where it fits with its
// words of up to 12 letters whole, in the page's text or, a 58 mm roll's
// everyday receipt, in that margin (printed smaller for 2 pixels, its lines
// came out at 7.64 pt beside the rest at 8.27 pt). Else its letters go
// smaller, as small as it needs and never under 7 pt, before any such word
// breaks: beside a day's figures the closing slip printed "Salã" over "o 1"
// at full size where 7 pt held it. Only a table that does not fit even so
// breaks its words of everyday length, then its short words, then its
// headings; then its headings kept on one line wrap; and last its numbers
// and its cells kept on one line break, so that nothing runs past the
// paper's edge.
Ajuste ajustarATabela(Tabela &t, QTextDocument &documento, double largura, double margem, double escala)
{
    if (const std::optional<Ajuste> inteira = comPalavrasInteiras(t, largura, margem))
        return *inteira;
    const double menor = menorEscalaDaTabela(t, escala);
    if (menor < 1.0) {
        t.encolher(documento, t.escalaQueCabe(largura, menor), menorLetraNaEscala(escala));
        t.medirDeNovo(documento);
        if (const std::optional<Ajuste> inteira = comPalavrasInteiras(t, largura, margem))
            return *inteira;
    }
    Fase fase = faseNaLargura(t, largura);
    if (t.precisa(fase) <= largura)
        return {largura, fase};
    const Fase naMargem = faseNaLargura(t, largura + margem);
    if (t.precisa(naMargem) <= largura + margem)
        return {t.precisa(naMargem), naMargem};
    if (t.soltar(documento, true)) {
        t.medirDeNovo(documento);
        fase = faseNaLargura(t, largura);
        if (t.precisa(fase) <= largura)
            return {largura, fase, true};
    }
    if (t.soltar(documento, false))
        t.medirDeNovo(documento);
    return {largura, faseNaLargura(t, largura, TAMBEM_NUMEROS), true};
}

// Columns in whole pixels, together no wider: each ends where the sum of the
// columns up to it ends, rounded down, so none loses a pixel or more.
QList<double> emPixeisInteiros(const QList<double> &colunas)
{
    QList<double> inteiras;
    double soma = 0.0;
    double ate = 0.0;
    for (const double c : colunas) {
        soma += c;
        const double fim = std::floor(soma + 1e-6); // the sum's last bits lose no pixel
        inteiras.append(fim - ate);
        ate = fim;
    }
    return inteiras;
}

// Lets each run break between any two letters: an invisible break point
// between every two graphemes, each piece of the run written again in its
// own format, all in one edit.
void partir(QTextDocument &documento, QList<Trecho> trechos)
{
    if (trechos.isEmpty())
        return;
    std::sort(trechos.begin(), trechos.end(), [](const Trecho &a, const Trecho &b) { return a.inicio > b.inicio; });
    QTextCursor cursor(&documento);
    cursor.beginEditBlock();
    // From the end, so the positions of the runs before stay as read.
    for (const Trecho &t : std::as_const(trechos)) {
        const QTextBlock bloco = documento.findBlock(t.inicio);
        const QString texto = bloco.text().mid(t.inicio - bloco.position(), t.tamanho);
        QList<bool> fronteira(t.tamanho, false);
        QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, texto);
        for (int p = letras.toNextBoundary(); p > 0 && p < t.tamanho; p = letras.toNextBoundary())
            fronteira[p] = true;
        QList<QTextFragment> pedacos;
        for (auto f = bloco.begin(); !f.atEnd(); ++f)
            if (f.fragment().position() < t.inicio + t.tamanho && f.fragment().position() + f.fragment().length() > t.inicio)
                pedacos.prepend(f.fragment());
        for (const QTextFragment &f : std::as_const(pedacos)) {
            const int de = std::max(t.inicio, f.position());
            const int ate = std::min(t.inicio + t.tamanho, f.position() + f.length());
            QString partido;
            partido.reserve(2 * (ate - de));
            for (int p = de - t.inicio; p < ate - t.inicio; ++p) {
                if (fronteira.at(p))
                    partido += QUEBRA;
                partido += texto.at(p);
            }
            cursor.setPosition(de);
            cursor.setPosition(ate, QTextCursor::KeepAnchor);
            cursor.insertText(partido, f.charFormat());
        }
    }
    cursor.endEditBlock();
}

// A size, or a share of one, and how many words print at it.
using Partes = QList<std::pair<double, int>>;

// The share its middle word prints at, the words counted one by one; 1 when
// it has none.
double mediana(Partes partes)
{
    std::sort(partes.begin(), partes.end());
    qint64 palavras = 0;
    for (const auto &parte : std::as_const(partes))
        palavras += parte.second;
    qint64 contadas = 0;
    for (const auto &[parte, quantas] : std::as_const(partes)) {
        contadas += quantas;
        if (2 * contadas >= palavras)
            return parte;
    }
    return 1.0;
}

// What the layout of a document for a page will print broken: the runs it
// lets break, and whether cells kept on one line had to wrap.
struct Disposicao
{
    QList<Trecho> aPartir;
    bool soltou = false;
    // The share of its own size the document's middle word prints at: half
    // of its words print at that share or larger.
    double tamanho = 1.0;

    // Whether it breaks a number or a word of up to 12 letters, or wraps a
    // cell kept on one line: what a document's narrow form keeps whole.
    bool perdeInteiros() const
    {
        return soltou || std::any_of(aPartir.cbegin(), aPartir.cend(), [](const Trecho &t) {
                   return t.letras <= LETRAS_DE_PALAVRA_CORRENTE || t.fase >= TAMBEM_NUMEROS;
               });
    }
};

// Sets the document out for a page `tamanho` wide: the page it is laid out
// on (larger when it prints smaller), the size of a table's text where the
// page is too narrow for it, and each table's columns. The runs to break
// are given back, not yet broken.
Disposicao disporNaPagina(QTextDocument &documento, const QSizeF &tamanho)
{
    Medicao m = medir(documento);
    // Laid out word by word, a column is at least as wide as its widest word:
    // Qt's default, which breaks anywhere when a line has no room, takes a
    // cell's narrowest as one letter, and beside amounts kept on one line a
    // column of names was squeezed until "Bacalhau" printed as "Bacalha" over "u".
    QTextOption opcao = documento.defaultTextOption();
    opcao.setWrapMode(QTextOption::WordWrap);
    documento.setDefaultTextOption(opcao);
    const double menorEscala = menorEscalaDe(m);
    const double precisa = larguraPrecisa(m, SO_LONGOS);
    const double escala = std::clamp(tamanho.width() / precisa, menorEscala, 1.0);
    // Qt draws each table from its place rounded down to a whole pixel. On a
    // page of a fractional number of pixels, the rows a page break carries
    // over land on another fraction, and two parts of one table met up to a
    // pixel apart: their rules printed doubled. A page of whole pixels, drawn
    // on the paper a hair taller, keeps every part on one fraction.
    const QSizeF pagina(tamanho.width() / escala, std::floor(tamanho.height() / escala));
    documento.setPageSize(pagina);

    Disposicao disposicao;
    Partes partes;
    for (Tabela &t : m.tabelas) {
        Partes proprios; // the sizes of its words, before it is set out
        t.emCadaTrecho([&proprios](const Trecho &r) {
            if (std::isfinite(r.corpo))
                proprios.append({r.corpo, r.palavras});
        });
        const Ajuste ajuste = ajustarATabela(t, documento, pagina.width(), m.margemDireita, escala);
        const auto [colunas, partir] = t.dispor(ajuste.largura, ajuste.fase);
        t.fixarColunas(colunas);
        disposicao.aPartir.append(partir);
        disposicao.soltou = disposicao.soltou || ajuste.soltou;
        for (const auto &[corpo, palavras] : std::as_const(proprios))
            partes.append({escala * t.corpoImpresso(corpo) / corpo, palavras});
    }
    for (const Solto &s : m.soltos)
        for (const Trecho &t : s.trechos) {
            if (t.fase != NUNCA && s.margens + t.largura > pagina.width())
                disposicao.aPartir.append(t);
            if (std::isfinite(t.corpo))
                partes.append({escala, t.palavras});
        }
    disposicao.tamanho = mediana(std::move(partes));
    return disposicao;
}

// An empty document to be filled as `documento` is, on a page `tamanho` wide.
std::unique_ptr<QTextDocument> vazioComo(const QTextDocument &documento, const QSizeF &tamanho)
{
    auto vazio = std::make_unique<QTextDocument>();
    vazio->setUndoRedoEnabled(false);
    vazio->setDocumentMargin(documento.documentMargin());
    vazio->setDefaultFont(documento.defaultFont());
    vazio->setDefaultStyleSheet(documento.defaultStyleSheet());
    vazio->setIndentWidth(documento.indentWidth());
    vazio->setPageSize(tamanho);
    return vazio;
}
} // namespace

PaginaImpressao::PaginaImpressao(const QSizeF &tamanho) : m_tamanho(tamanho) {}

// Receipts and reports are written for the on-screen preview, in CSS pixels.
// On paper a CSS pixel is 1/96 inch, as a browser prints it: the document is
// laid out on a page of that many pixels and drawn scaled to the printer.
// Left to itself, the text document lays out on the printer's own dots, and a
// 13px font prints 13 dots high: under 1 pt at 1200 dpi.
PaginaImpressao PaginaImpressao::daImpressora(QPrinter &impressora)
{
    if (impressora.pageLayout().margins(QPageLayout::Millimeter).isNull())
        impressora.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    return PaginaImpressao(impressora.pageLayout().paintRect(QPageLayout::Point).size() * PIXEIS_CSS_POR_PONTO);
}

void PaginaImpressao::aplicar(QTextDocument &documento) const
{
    documento.setPageSize(m_tamanho);
}

bool PaginaImpressao::cabe(const QTextDocument &documento) const
{
    return cabeNaLargura(medir(documento), m_tamanho.width());
}

// Of a document's two forms, the one that keeps its numbers, its cells kept
// on one line and its words of up to 12 letters whole; of two that do, the
// one whose words print larger, the first on a tie. Where the first form
// loses any, the narrow one, as it was. On a 58 mm roll the first form kept
// the closing slip's words whole at 7 pt where its narrow form printed them
// at 9.76 pt, and a roll that reported more room printed smaller. A first
// form that prints whole at its own size is never bettered: nothing prints
// larger, and the narrow form is not filled to find out. The narrow form is
// set out on a document of its own, which is printed as it was judged.
std::unique_ptr<QTextDocument> PaginaImpressao::dispor(QTextDocument &documento,
                                                       const std::function<void(QTextDocument &)> &estreito) const
{
    documento.setUndoRedoEnabled(false);
    const Disposicao disposicao = disporNaPagina(documento, m_tamanho);
    const bool perde = disposicao.perdeInteiros();
    if (estreito && (perde || disposicao.tamanho < 1.0)) {
        std::unique_ptr<QTextDocument> outro = vazioComo(documento, m_tamanho);
        estreito(*outro);
        const Disposicao estreita = disporNaPagina(*outro, m_tamanho);
        if (perde || (!estreita.perdeInteiros() && estreita.tamanho > disposicao.tamanho)) {
            partir(*outro, estreita.aPartir);
            return outro;
        }
    }
    partir(documento, disposicao.aPartir);
    return nullptr;
}

struct DisposicaoNoEcra::Medida
{
    Medicao medicao;
};

DisposicaoNoEcra::DisposicaoNoEcra(QTextDocument &documento) : m_medida(new Medida{medir(documento)}) {}

DisposicaoNoEcra::~DisposicaoNoEcra() = default;

bool DisposicaoNoEcra::cabe(double largura) const
{
    return cabeNaLargura(m_medida->medicao, largura);
}

// Qt's own share, as the view has always shown it; a run that does not fit
// its column breaks as Qt breaks a word too long for its line, with no break
// point written into the text shown.
void DisposicaoNoEcra::fixarColunas(double largura) const
{
    for (const Tabela &t : m_medida->medicao.tabelas)
        t.fixarColunas(emPixeisInteiros(t.partilhaDoQt(largura, faseNaLargura(t, largura))));
}
