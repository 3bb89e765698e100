// Every printout, on every roll from 58 mm up and at any margin its driver
// reports, printed through its print button and read back from the PDF with
// `pdftotext -bbox`: its words of up to 12 letters whole, its amounts whole,
// inside the paper, at 7 pt or more, and never smaller where the driver
// leaves it more room.

#include "BdTeste.h"
#include "CaixaReciboDialog.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Impressao.h"
#include "LarguraEcra.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PapelImpresso.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QCheckBox>
#include <QDir>
#include <QMap>
#include <QPageSize>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

using PainelTeste::filho;
using PapelImpresso::botaoImprimir;
using PapelImpresso::Palavra;
using PapelImpresso::prepararLoja;
using PapelImpresso::textoAImprimir;
using PapelImpresso::valoresCortados;

namespace {
constexpr double PONTOS_POR_MM = 72 / 25.4;
// A printer that reports no margins is given 2 mm.
constexpr double MARGEM_SEM_MARGENS_MM = 2.0;
constexpr int LETRAS_DE_PALAVRA_CORRENTE = 12;

const QStringList IDIOMAS{"pt", "en", "nl"};
const QList<int> ROLOS{58, 72, 80};
// As drivers report them: none (given 2 mm), and the margins roll printers
// report.
const QList<double> MARGENS{0.0, 1.0, 2.0, 3.0, 5.0};
// How far apart pdftotext reads one size of print: 13 pixels on a 58 mm roll
// read as 9.75 pt and 9.76 pt.
constexpr double MESMO_TAMANHO_PT = 0.05;

// The names and figures a printout carries.
struct Dados
{
    QStringList artigos; // four
    QString operador;
    QString metodo;
    QString mesa;
    double unidades; // of the first item
    double preco; // of the first item
};

// A day's names and figures; a month's, the names of 40 letters and more a
// restaurant gives its dishes; large figures beside them; long names.
const QStringList DADOS{"dia a dia", "um mes", "grandes", "longos"};

Dados dadosDe(const QString &qual)
{
    if (qual == QLatin1String("dia a dia"))
        return {{"Café especial", "Água", "Bitoque", "Bacalhau com pimenta"}, "Fernanda", "Dinheiro", "Salão 1", 2, 1.20};
    const QStringList pratos{"Francesinha especial com ovo e batata frita", "Cogumelos salteados com alho e coentros",
                             "Lasanha vegetariana acompanhada de salada", "Petiscos tradicionais da casa"};
    if (qual == QLatin1String("um mes"))
        return {pratos, "Fernandinha Carvalhosa", "Multibanco", "Esplanada do rio 12", 2007, 12.50};
    if (qual == QLatin1String("grandes"))
        return {pratos, "Fernandinha Carvalhosa", "Multibanco", "Esplanada do rio 12", 12345, 100.01};
    return {{LarguraEcra::textoLongo(150, false), LarguraEcra::textoLongo(150, true), "Francesinha tradicional",
             "Bitoque"},
            "Fernandinha Carvalhosa", LarguraEcra::textoLongo(60, false), LarguraEcra::textoLongo(60, true), 125, 12.50};
}

// The printouts, by the group CTest runs them in.
const QMap<QString, QStringList> DOCUMENTOS{
    {"fechos", {"fecho", "fecho sem pedidos anulados", "fecho sem documentos anulados"}},
    {"caixa", {"fecho sem anulacoes", "abertura", "saida"}},
    {"recibos", {"recibo", "segunda via"}},
    {"consultas", {"consulta", "conferencia"}},
    {"totais", {"relatorio de IVA", "relatorio de pagamentos"}},
    {"vendas", {"relatorio de artigos", "relatorio de operadores"}}};

// The documents of the group VELMORANTE_PAPEL_GRUPO names, or of all.
QStringList documentosDaParte()
{
    const QString grupo = qEnvironmentVariable("VELMORANTE_PAPEL_GRUPO");
    if (!grupo.isEmpty())
        return DOCUMENTOS.value(grupo);
    QStringList todos;
    for (const QStringList &documentos : DOCUMENTOS)
        todos << documentos;
    return todos;
}

// The order of the data: the first item in its units, the others one to three.
QList<ItemComanda> pedidoDe(const Dados &dados)
{
    QList<ItemComanda> itens;
    for (int i = 0; i < dados.artigos.size(); ++i)
        itens << VendasTeste::linha(dados.artigos.at(i), i == 0 ? dados.unidades : i, i == 0 ? dados.preco : 2.20 * i,
                                    i == 1 ? 6 : 23, i + 1);
    return itens;
}

CaixaResumoFecho resumoDe(const Dados &dados, bool documentosAnulados, bool pedidosAnulados)
{
    const double valor = dados.unidades * dados.preco;
    CaixaResumoFecho r;
    r.nDocs = 14;
    r.totValor = valor + 67.0;
    r.porIva = {{6.0, 20.0, 1.2}, {23.0, valor, valor * 0.23}};
    r.porMetodo = {{dados.metodo, 9, valor}, {"MB", 5, 67.0}};
    for (int i = 0; i < dados.artigos.size(); ++i)
        r.vendasArtigos.append({QStringLiteral("A%1").arg(i), dados.artigos.at(i), dados.unidades - i, valor - i});
    for (int i = 0; documentosAnulados && i < 2; ++i) {
        CaixaAnulacao a;
        a.docType = "FS";
        a.docSerie = "260001A";
        a.numero = 31 + i;
        a.hDoc = QStringLiteral("13:4%1:10").arg(2 + i);
        a.operador = dados.operador;
        a.totValor = valor;
        for (const QString &artigo : dados.artigos)
            a.linhas.append({"P2", artigo, dados.unidades, valor});
        r.anulacoes.append(a);
    }
    for (int i = 0; pedidosAnulados && i < dados.artigos.size(); ++i)
        r.pedidosAnulados.append({dados.mesa, dados.artigos.at(i), "B7", "2026-03-14 21:07:45", dados.operador,
                                  dados.unidades});
    return r;
}

// The report page of a shop whose March holds one sale of the data's order.
std::unique_ptr<GestaoWidget> relatorioDe(BdTeste &bd, const Dados &dados)
{
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, ?, '7777')", {dados.operador});
    const QList<ItemComanda> itens = pedidoDe(dados);
    const double total = VendasTeste::total(itens);
    const double base = total / 1.23;
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", total}, {"tot_liquido", base},
                                               {"tot_iva", total - base}, {"suj_taxa1", 23.0}, {"suj_valor1", base},
                                               {"suj_iva1", total - base}, {"num_operador", 7}, {"num_form_pag", 1}});
    DocsTeste::inserirPagamento(bd, doc, 1, dados.metodo, total);
    for (int i = 0; i < itens.size(); ++i)
        DocsTeste::inserirLinha(bd, doc, i + 1, QStringLiteral("C%1").arg(i + 1), itens.at(i).designacao,
                                itens.at(i).quantidade, itens.at(i).total());
    return PaginasGestao::relatoriosDeMarco(bd);
}

QString nomeDoCaso(const QString &documento, int rolo, double margem, const QString &dados, const QString &idioma)
{
    return QStringLiteral("%1, rolo %2 mm, margens %3 mm, %4, %5").arg(documento).arg(rolo).arg(margem).arg(dados, idioma);
}

// The words of up to 12 letters every printout of `documento` may hold.
QStringList palavrasDoDocumento(const QString &documento, const Dados &dados)
{
    QStringList textos = dados.artigos + QStringList{dados.operador, dados.metodo, dados.mesa};
    if (documento.startsWith(QLatin1String("relatorio"))) {
        for (const char *chave : {"gestao.rel_col_taxa", "gestao.rel_col_base", "gestao.rel_col_iva",
                                  "gestao.rel_col_total", "gestao.rel_col_metodo", "gestao.rel_col_ndocs",
                                  "gestao.rel_col_codigo", "gestao.col_artigo", "gestao.rel_col_qtd",
                                  "gestao.rel_col_operador"})
            textos << t(QString::fromLatin1(chave));
    } else {
        textos << QStringList{"IVA", "Base", "Valor", "Método", "Total", "Artigo", "Qtd", "Doc", "Hora", "Operador",
                              "Mesa", "Descrição", "Preço", "Unit.", "Anulações", "Documentos", "Vendas"};
    }
    return PapelImpresso::palavrasCurtas(textos, LETRAS_DE_PALAVRA_CORRENTE);
}
// The dashes of cancelled lines printed apart from their names: a "–" with
// no word right after it on its line, one letter's room away.
QStringList tracosSozinhos(const QList<Palavra> &palavras)
{
    QStringList sozinhos;
    for (const Palavra &traco : palavras) {
        if (traco.texto != QStringLiteral("–"))
            continue;
        const auto aSeguir = [&traco](const Palavra &p) {
            return p.numeroPagina == traco.numeroPagina && qAbs(p.caixa.top() - traco.caixa.top()) < 0.5
                   && p.caixa.left() >= traco.caixa.right()
                   && p.caixa.left() - traco.caixa.right() <= 1.5 * traco.caixa.width();
        };
        if (std::none_of(palavras.cbegin(), palavras.cend(), aSeguir))
            sozinhos << QStringLiteral("– at %1, %2 pt").arg(traco.caixa.left()).arg(traco.caixa.top());
    }
    return sozinhos;
}

// The width a roll leaves to print on at the margins its driver reports, mm.
double larguraImpressa(int rolo, double margem)
{
    return rolo - 2 * (margem > 0 ? margem : MARGEM_SEM_MARGENS_MM);
}

// The size of a printed word, in points.
double pontos(const Palavra &p)
{
    return p.caixa.height() / PapelImpresso::ALTURA_POR_PONTO;
}

// The size the middle word of a printout prints at, in points: half of its
// words print at that size or larger.
double tamanhoMediano(const QList<Palavra> &palavras)
{
    QList<double> tamanhos;
    for (const Palavra &p : palavras)
        tamanhos << pontos(p);
    std::sort(tamanhos.begin(), tamanhos.end());
    return tamanhos.isEmpty() ? 0.0 : tamanhos.at((tamanhos.size() - 1) / 2);
}

// The printouts of the documents of this part, each printed through its
// print button on every roll at every margin, in every language with every
// set of data, and all read back in one pass. A document that prints alike
// in two languages (the slips and receipts are in the shop's own) is printed
// and read once on each paper.
class Impressoes
{
public:
    explicit Impressoes(const QStringList &documentos) : m_documentos(documentos)
    {
        for (const QString &idioma : IDIOMAS)
            for (const QString &dados : DADOS)
                imprimirTodos(idioma, dados);
        Relogio::libertar();
        I18n::init(nullptr);
        const QList<QList<Palavra>> lidas = PapelImpresso::lerPalavras(m_pdfs);
        for (auto i = m_pdfDoCaso.cbegin(); i != m_pdfDoCaso.cend(); ++i)
            m_palavras.insert(i.key(), lidas.value(i.value()));
        guardarCapturas();
    }

    QList<Palavra> de(const QString &caso) const { return m_palavras.value(caso); }
    // The words of up to 12 letters the printout may hold, in its language.
    QStringList palavrasDe(const QString &caso) const { return m_correntes.value(caso); }

private:
    void imprimirTodos(const QString &idioma, const QString &conjunto)
    {
        const Dados dados = dadosDe(conjunto);
        BdTeste bd;
        prepararLoja(bd, idioma);
        const auto imprimir = [&](const QString &documento, QWidget &janela) {
            if (m_documentos.contains(documento))
                imprimirEmTodosOsPapeis(documento, janela, conjunto, idioma);
        };
        for (const auto &[documento, docs, pedidos] :
             {std::tuple{"fecho", true, true}, {"fecho sem pedidos anulados", true, false},
              {"fecho sem documentos anulados", false, true}, {"fecho sem anulacoes", false, false}}) {
            CaixaReciboDialog fecho(3, dados.operador, "2026-03-14 08:00:00", dados.operador, "2026-03-14 23:10:00",
                                    resumoDe(dados, docs, pedidos), 170.40, true, 168.90, -1.50, nullptr);
            imprimir(QString::fromLatin1(documento), fecho);
        }
        {
            CaixaReciboDialog abertura(3, dados.operador, "14/03/2026 08:00:00", 50.0, nullptr);
            imprimir(QStringLiteral("abertura"), abertura);
            CaixaReciboDialog saida(3, QStringLiteral("Saída"), dados.operador, "14/03/2026 15:20:00",
                                    dados.unidades * dados.preco, dados.artigos.at(0), nullptr);
            imprimir(QStringLiteral("saida"), saida);
        }
        if (std::any_of(m_documentos.cbegin(), m_documentos.cend(), [](const QString &d) { return d.startsWith("relatorio"); })) {
            const std::unique_ptr<GestaoWidget> relatorio = relatorioDe(bd, dados);
            for (const auto &[documento, botao] : {std::pair{"relatorio de IVA", "btnRelatorio0"},
                                                   {"relatorio de pagamentos", "btnRelatorio1"},
                                                   {"relatorio de artigos", "btnRelatorio2"},
                                                   {"relatorio de operadores", "btnRelatorio3"}}) {
                if (!m_documentos.contains(QString::fromLatin1(documento)))
                    continue;
                QTest::mouseClick(filho<QPushButton>(*relatorio, botao), Qt::LeftButton);
                imprimir(QString::fromLatin1(documento), *relatorio);
            }
        }
        if (!std::any_of(m_documentos.cbegin(), m_documentos.cend(), [](const QString &d) {
                return DOCUMENTOS.value(QStringLiteral("recibos")).contains(d)
                       || DOCUMENTOS.value(QStringLiteral("consultas")).contains(d);
            }))
            return;
        const QList<ItemComanda> itens = pedidoDe(dados);
        const double total = VendasTeste::total(itens);
        const VendaResult venda =
            VendasTeste::venderComArtigos(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)), itens, dados.operador);
        {
            ReceiptDialog recibo(dados.mesa, dados.operador, itens, venda);
            imprimir(QStringLiteral("recibo"), recibo);
        }
        {
            QList<ItemComanda> linhas;
            QString rotulo;
            QString erro;
            const VendaResult copia = bd.db()->prepararReimpressao(venda.docId, linhas, rotulo, erro);
            if (!copia.ok)
                QTest::qFail(qPrintable("no second copy: " + erro), __FILE__, __LINE__);
            ReceiptDialog segunda(rotulo, QString(), linhas, copia);
            imprimir(QStringLiteral("segunda via"), segunda);
        }
        const VendaResult consulta = bd.db()->registarConsulta(itens, 4, dados.mesa, 7, 0);
        if (!consulta.ok)
            QTest::qFail(qPrintable("no provisional bill: " + consulta.erro), __FILE__, __LINE__);
        {
            ReceiptDialog recibo(dados.mesa, dados.operador, itens, consulta);
            imprimir(QStringLiteral("consulta"), recibo);
        }
        ReceiptDialog conferencia(dados.mesa, dados.operador, itens, total);
        imprimir(QStringLiteral("conferencia"), conferencia);
    }

    void imprimirEmTodosOsPapeis(const QString &documento, QWidget &janela, const QString &dados, const QString &idioma)
    {
        QPushButton *imprimir = botaoImprimir(janela);
        const QString texto = imprimir ? textoAImprimir(janela) : QString();
        for (const int rolo : ROLOS) {
            for (const double margem : MARGENS) {
                const QString caso = nomeDoCaso(documento, rolo, margem, dados, idioma);
                const QString chave = QStringLiteral("%1 %2\n").arg(rolo).arg(margem) + texto;
                if (!imprimir)
                    continue; // nothing printed: no words
                if (!m_porTexto.contains(chave)) {
                    m_porTexto.insert(chave, int(m_pdfs.size()));
                    m_pdfs << m_pasta.filePath(QStringLiteral("%1.pdf").arg(m_pdfs.size()));
                    m_nomes << caso;
                    const QPageSize papel(QSizeF(rolo, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
                    PapelImpresso::escolherPdf(m_pdfs.last(), papel, QMarginsF(margem, margem, margem, margem));
                    imprimir->click();
                    Impressao::definirEscolha({});
                }
                m_pdfDoCaso.insert(caso, m_porTexto.value(chave));
                m_correntes.insert(caso, palavrasDoDocumento(documento, dadosDe(dados)));
            }
        }
    }

    // For a person to look at, when VELMORANTE_CAPTURAS names a folder.
    void guardarCapturas() const
    {
        const QString pasta = qEnvironmentVariable("VELMORANTE_CAPTURAS");
        if (pasta.isEmpty())
            return;
        QDir().mkpath(pasta);
        for (int i = 0; i < m_pdfs.size(); ++i) {
            const QString nome = QString(m_nomes.at(i)).replace(QRegularExpression(QStringLiteral("[ ,]+")), "_");
            QFile::remove(QDir(pasta).filePath(nome + QStringLiteral(".pdf")));
            QFile::copy(m_pdfs.at(i), QDir(pasta).filePath(nome + QStringLiteral(".pdf")));
        }
    }

    QStringList m_documentos;
    QTemporaryDir m_pasta;
    QStringList m_pdfs;
    QStringList m_nomes; // the first case of each PDF
    QHash<QString, int> m_porTexto; // the PDF of each paper and document text
    QMap<QString, int> m_pdfDoCaso;
    QMap<QString, QList<Palavra>> m_palavras;
    QMap<QString, QStringList> m_correntes;
};

// Printed and read once, for every case of every test.
const Impressoes &todasAsImpressoes()
{
    static const Impressoes todas(documentosDaParte());
    return todas;
}

// The printed word on the next line below `p`, within its column, that
// `seguinte` accepts.
const Palavra *abaixo(const QList<Palavra> &impressas, const Palavra &p, const std::function<bool(const QString &)> &seguinte)
{
    for (const Palavra &q : impressas)
        if (q.numeroPagina == p.numeroPagina && q.caixa.top() > p.caixa.bottom() - 1
            && q.caixa.top() < p.caixa.bottom() + p.caixa.height() && q.caixa.left() < p.caixa.right()
            && q.caixa.right() > p.caixa.left() - 2 * p.caixa.width() - 2 * q.caixa.width() && seguinte(q.texto))
            return &q;
    return nullptr;
}

// The words of `palavras` printed broken: a printed word that starts one
// of them, short of its end, whose rest goes on at the start of the next
// lines below, within its column, to the word's end ("Salã" over "o",
// "Espl" over "anad" over "a do"); a piece of a longer run ("variado" over
// "sPratos") is no word broken.
QStringList partidas(const QList<Palavra> &impressas, const QStringList &palavras)
{
    QStringList achadas;
    for (const Palavra &p : impressas) {
        for (const QString &palavra : palavras) {
            if (p.texto.size() >= palavra.size() || !palavra.startsWith(p.texto))
                continue;
            QStringList pedacos{p.texto};
            QString lida = p.texto;
            for (const Palavra *ultima = &p; ultima && lida.size() < palavra.size();) {
                ultima = abaixo(impressas, *ultima, [&](const QString &texto) {
                    return palavra.startsWith(lida + texto) || (lida + texto).startsWith(palavra);
                });
                if (ultima) {
                    pedacos << ultima->texto;
                    lida += ultima->texto;
                }
            }
            if (lida == palavra || (lida.startsWith(palavra) && !lida.at(palavra.size()).isLetterOrNumber()))
                achadas << QStringLiteral("%1 (%2)").arg(pedacos.join(QStringLiteral(" / ")), palavra);
        }
    }
    return achadas;
}

} // namespace

class TestePapelInteiro : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void palavrasInteiras_data();
    void palavrasInteiras();
    void maiorOndeHaMaisLugar_data();
    void maiorOndeHaMaisLugar();
    void fechoComAnulacoesNaFormaEstreita_data();
    void fechoComAnulacoesNaFormaEstreita();
};

void TestePapelInteiro::initTestCase()
{
    for (const char *programa : {"pdftotext", "pdfunite"})
        if (QStandardPaths::findExecutable(programa).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/dependencias.sh)").arg(programa)));
}

void TestePapelInteiro::cleanup()
{
    Impressao::definirEscolha({});
    Impressao::definirDestino({});
    I18n::init(nullptr);
}

void TestePapelInteiro::palavrasInteiras_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<int>("rolo"); // mm
    QTest::addColumn<double>("margem"); // mm, as the driver reports it
    for (const QString &documento : documentosDaParte())
        for (const int rolo : ROLOS)
            for (const double margem : MARGENS)
                for (const QString &dados : DADOS)
                    for (const QString &idioma : IDIOMAS)
                        QTest::newRow(qPrintable(nomeDoCaso(documento, rolo, margem, dados, idioma)))
                            << documento << dados << idioma << rolo << margem;
}

// Where a smaller print, down to 7 pt, or the document's narrow form holds
// a word of up to 12 letters whole, it prints whole: on a 58 mm roll beside
// everyday names the closing slip printed "Salã" over "o 1" and "Café e"
// over "specia" over "l", and on a 72 mm roll the item report
// "vegetariana a" over "companhada". Every amount whole, every word inside
// the paper at 7 pt or more, and a cancelled line's dash beside its name
// (a column of names a word wide printed "–" alone above "Bacalhau").
void TestePapelInteiro::palavrasInteiras()
{
    QFETCH(QString, documento);
    QFETCH(QString, dados);
    QFETCH(QString, idioma);
    QFETCH(int, rolo);
    QFETCH(double, margem);
    const Impressoes &impressoes = todasAsImpressoes();
    const QString caso = nomeDoCaso(documento, rolo, margem, dados, idioma);
    const QList<Palavra> palavras = impressoes.de(caso);
    QVERIFY(!palavras.isEmpty());
    const QStringList linhas = PapelImpresso::linhasDeTexto(palavras);

    const double margemPt = (margem > 0 ? margem : MARGEM_SEM_MARGENS_MM) * PONTOS_POR_MM;
    const QStringList fora = PapelImpresso::foraDaMargem(palavras, margemPt) + PapelImpresso::abaixoDe7Pontos(palavras);
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("off the paper or under 7 pt: ") + fora.join(", ")));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));
    const QStringList achadas = partidas(palavras, impressoes.palavrasDe(caso));
    QVERIFY2(achadas.isEmpty(), qPrintable(QStringLiteral("%1 words cut: ").arg(achadas.size())
                                           + achadas.join(QStringLiteral(", ")) + QLatin1Char('\n')
                                           + linhas.join('\n')));
    const QStringList sozinhos = tracosSozinhos(palavras);
    QVERIFY2(sozinhos.isEmpty(), qPrintable(QStringLiteral("dashes apart from their names: ")
                                            + sozinhos.join(QStringLiteral(", ")) + QLatin1Char('\n')
                                            + linhas.join('\n')));
}

void TestePapelInteiro::maiorOndeHaMaisLugar_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<int>("rolo"); // mm
    for (const QString &documento : documentosDaParte())
        for (const int rolo : ROLOS)
            for (const QString &dados : DADOS)
                for (const QString &idioma : IDIOMAS)
                    QTest::addRow("%s, rolo %d mm, %s, %s", qPrintable(documento), rolo, qPrintable(dados),
                                  qPrintable(idioma))
                        << documento << dados << idioma << rolo;
}

// Of the forms that keep every word whole, the one that prints larger: a
// driver that reports more room to print on never gets a smaller print of
// the same document. The closing slip with a day's cancelled documents, on
// a 58 mm roll, printed at 7 pt with no margins (54 mm to print on), 7.64 pt
// at 1 mm, and 9.76 pt at 5 mm (48 mm): its table form kept every word whole
// at 7 pt where its narrow form printed them at full size.
void TestePapelInteiro::maiorOndeHaMaisLugar()
{
    QFETCH(QString, documento);
    QFETCH(QString, dados);
    QFETCH(QString, idioma);
    QFETCH(int, rolo);
    QList<std::pair<double, double>> porLargura; // mm to print on, and the middle word's size
    for (const double margem : MARGENS) {
        const QList<Palavra> palavras = todasAsImpressoes().de(nomeDoCaso(documento, rolo, margem, dados, idioma));
        QVERIFY2(!palavras.isEmpty(), qPrintable(QStringLiteral("nothing printed at %1 mm margins").arg(margem)));
        porLargura.append({larguraImpressa(rolo, margem), tamanhoMediano(palavras)});
    }
    QCOMPARE(porLargura.size(), MARGENS.size());
    std::sort(porLargura.begin(), porLargura.end());
    for (int i = 1; i < porLargura.size(); ++i) {
        const auto [mais, tamanho] = porLargura.at(i);
        const auto [menos, antes] = porLargura.at(i - 1);
        QVERIFY2(tamanho > antes - MESMO_TAMANHO_PT,
                 qPrintable(QStringLiteral("%1 pt on %2 mm, %3 pt on %4 mm").arg(tamanho).arg(mais).arg(antes).arg(menos)));
        if (mais == menos)
            QVERIFY2(qAbs(tamanho - antes) < MESMO_TAMANHO_PT,
                     qPrintable(QStringLiteral("%1 pt and %2 pt on %3 mm").arg(tamanho).arg(antes).arg(mais)));
    }
}

void TestePapelInteiro::fechoComAnulacoesNaFormaEstreita_data()
{
    QTest::addColumn<QString>("documento");
    for (const char *documento : {"fecho", "fecho sem pedidos anulados"})
        QTest::newRow(documento) << QString::fromLatin1(documento);
}

// The closing slip with a day's cancelled documents on a 58 mm roll, whose
// driver reports no margins: its narrow form keeps every word whole at full
// size there, as with 5 mm margins, where its table form cannot keep them
// whole even at 7 pt; so it prints at the narrow form's size, not at the
// 7 pt of its table form.
void TestePapelInteiro::fechoComAnulacoesNaFormaEstreita()
{
    QFETCH(QString, documento);
    if (!documentosDaParte().contains(documento))
        QSKIP("the closing slips are printed in another part");
    const QString dados = QStringLiteral("dia a dia");
    const QList<Palavra> semMargens = todasAsImpressoes().de(nomeDoCaso(documento, 58, 0.0, dados, "pt"));
    const QList<Palavra> estreita = todasAsImpressoes().de(nomeDoCaso(documento, 58, 5.0, dados, "pt"));
    QVERIFY(!semMargens.isEmpty());
    QVERIFY(!estreita.isEmpty());
    // The narrow form's rows: a value beside its label.
    const QStringList linhas = PapelImpresso::linhasDeTexto(semMargens);
    QVERIFY2(linhas.contains(QStringLiteral("Hora 13:42")), qPrintable(linhas.join('\n')));
    QVERIFY2(PapelImpresso::linhasDeTexto(estreita).contains(QStringLiteral("Hora 13:42")),
             qPrintable(PapelImpresso::linhasDeTexto(estreita).join('\n')));
    QVERIFY2(qAbs(tamanhoMediano(semMargens) - tamanhoMediano(estreita)) < MESMO_TAMANHO_PT,
             qPrintable(QStringLiteral("%1 pt with no margins, %2 pt in the narrow form at 5 mm")
                            .arg(tamanhoMediano(semMargens))
                            .arg(tamanhoMediano(estreita))));
}

QTEST_MAIN(TestePapelInteiro)
#include "tst_PapelInteiro.moc"
