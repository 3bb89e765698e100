#include "CasosTextoLongo.h"

#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "PaginasGestao.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Fields of the shop in general settings, all of which take the long text.
const char *const CAMPOS_LOJA[] = {"loja_nome", "loja_nome_fiscal", "loja_slogan", "loja_nif", "loja_telefone",
                                   "loja_email", "loja_site", "loja_morada", "loja_localidade", "loja_cp",
                                   "loja_pais"};

// Texts of one day's sale: who sold it, what, to whom and how it was paid.
struct Venda {
    QString operador = QStringLiteral("Rita");
    QString artigo = QStringLiteral("Bife da vazia");
    QString codigo = QStringLiteral("101");
    QString cliente = QStringLiteral("Consumidor Final");
    QString pagamento = QStringLiteral("Numerário");
    QString serie = QStringLiteral("A");
};

// A sale of today by operator 7, with two lines, a payment and its VAT.
void vender(ContextoTextoLongo &c, const Venda &v)
{
    c.bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, ?, '7777')", {v.operador});
    const int doc = DocsTeste::inserirDoc(c.bd, {{"num_operador", 7},
                                                 {"nome_cf", v.cliente},
                                                 {"contribuinte", "999999990"},
                                                 {"doc_serie", v.serie},
                                                 {"num_form_pag", 2},
                                                 {"des_form_pag", v.pagamento},
                                                 {"tot_liquido", 20.33},
                                                 {"tot_iva", 4.67},
                                                 {"tot_valor", 25.0},
                                                 {"suj_taxa1", 23.0},
                                                 {"suj_valor1", 20.33},
                                                 {"suj_iva1", 4.67}});
    DocsTeste::inserirLinha(c.bd, doc, 1, v.codigo, v.artigo, 2, 21.0);
    DocsTeste::inserirLinha(c.bd, doc, 2, QStringLiteral("7"), QStringLiteral("Água"), 1, 4.0);
    DocsTeste::inserirPagamento(c.bd, doc, 2, v.pagamento, 25.0);
}

// The management window in its frame, kept over a case's runs.
using Gestao = GestaoEmMoldura;

// The management window as the program shows it on this screen: under the
// main window, below its header. Logged in as the seeded manager.
void mostrar(ContextoTextoLongo &c, Gestao &g)
{
    g.janela.atualizarPermissoes(PaginasGestao::GERENTE);
    QVERIFY(c.mostrarNoEcra(g.moldura));
    PaginasGestao::mostrarNoEcra(g.moldura, g.janela, c.ecra->size());
}

// The case's kept window, shown again.
Gestao &mostrar(ContextoTextoLongo &c)
{
    Gestao &g = c.janelas<Gestao>();
    mostrar(c, g);
    return g;
}

// ---- Dashboard, documents and reports ----

void nomesNoDashboard(ContextoTextoLongo &c)
{
    Venda v;
    v.operador = v.artigo = v.cliente = v.pagamento = c.texto;
    vender(c, v);
    auto &[moldura, janela] = mostrar(c);
    if (QTest::currentTestFailed())
        return;
    // The dashboard shows figures only: the sale is there, its names are not.
    auto *docs = janela.findChild<QLabel *>(QStringLiteral("lblDocsHoje"));
    QVERIFY(docs);
    QCOMPARE(docs->text(), QStringLiteral("1"));
    c.verificar(&moldura, QStringLiteral("dashboard"));
}

void documentos(ContextoTextoLongo &c, const Venda &v)
{
    vender(c, v);
    auto &[moldura, janela] = mostrar(c);
    if (QTest::currentTestFailed())
        return;
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    QVERIFY(c.textoPresente(&janela));
    c.verificar(&moldura, QStringLiteral("documents page"));
}

void clienteNosDocumentos(ContextoTextoLongo &c)
{
    Venda v;
    v.cliente = c.texto;
    documentos(c, v);
}

void pagamentoNosDocumentos(ContextoTextoLongo &c)
{
    Venda v;
    v.pagamento = c.texto;
    documentos(c, v);
}

void artigoNoDetalhe(ContextoTextoLongo &c)
{
    Venda v;
    v.artigo = v.cliente = c.texto;
    vender(c, v);
    auto &[moldura, janela] = mostrar(c);
    if (QTest::currentTestFailed())
        return;
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    auto *tabela = janela.findChild<QTableWidget *>(QStringLiteral("tabelaDocumentos"));
    auto *detalhe = janela.findChild<QPushButton *>(QStringLiteral("btnVerDetalhe"));
    QVERIFY(tabela && detalhe && tabela->rowCount() == 1);
    tabela->setCurrentCell(0, 0);
    bool presente = false;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("document detail"), [&c, &presente](QDialog &dialogo) {
        presente = c.textoPresente(&dialogo);
        return int(QDialog::Rejected);
    }));
    detalhe->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

// The reports page on each of its four kinds in turn, all checked; the kind
// `mostra` lists the long text.
void relatorios(ContextoTextoLongo &c, const Venda &v, int mostra)
{
    vender(c, v);
    auto &[moldura, janela] = mostrar(c);
    if (QTest::currentTestFailed())
        return;
    PaginasGestao::abrir(janela, GestaoWidget::PaginaRelatorios);
    auto *tabela = janela.findChild<QTableWidget *>(QStringLiteral("tabelaRelatorio"));
    QVERIFY(tabela);
    for (int tipo = 0; tipo < 4; ++tipo) {
        auto *botao = janela.findChild<QPushButton *>(QStringLiteral("btnRelatorio%1").arg(tipo));
        QVERIFY(botao);
        botao->click();
        QVERIFY2(tabela->rowCount() > 0, qPrintable(botao->text()));
        if (tipo == mostra)
            QVERIFY(c.textoPresente(tabela));
        c.verificar(&moldura, QStringLiteral("report %1").arg(botao->text()));
    }
}

void metodoNosRelatorios(ContextoTextoLongo &c)
{
    Venda v;
    v.pagamento = c.texto;
    relatorios(c, v, 1);
}

void artigoNosRelatorios(ContextoTextoLongo &c)
{
    Venda v;
    v.artigo = c.texto;
    relatorios(c, v, 2);
}

void codigoNosRelatorios(ContextoTextoLongo &c)
{
    Venda v;
    v.codigo = c.texto;
    relatorios(c, v, 2);
}

void operadorNosRelatorios(ContextoTextoLongo &c)
{
    Venda v;
    v.operador = c.texto;
    relatorios(c, v, 3);
}

// ---- Synchronisation ----

// A document of the store's history, brought down under a series of its own.
void serieNoSincronismo(ContextoTextoLongo &c)
{
    Venda v;
    v.serie = c.texto;
    vender(c, v);
    auto &[moldura, janela] = mostrar(c);
    if (QTest::currentTestFailed())
        return;
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    QVERIFY(c.textoPresente(&janela));
    c.verificar(&moldura, QStringLiteral("sync page"));
}

// ---- Settings ----

// The settings page on the tab that holds `pagina`.
QWidget *abrirConfiguracao(ContextoTextoLongo &c, Gestao &g, const QString &pagina)
{
    mostrar(c, g);
    PaginasGestao::abrirConfiguracoes(g.janela);
    QWidget *p = g.janela.findChild<QWidget *>(pagina);
    if (p)
        PaginasGestao::mostrarAba(p);
    return p;
}

void camposDaLoja(ContextoTextoLongo &c)
{
    for (const char *chave : CAMPOS_LOJA)
        c.bd.db()->configSet(QString::fromLatin1(chave), c.texto);
    Gestao &g = c.janelas<Gestao>();
    QWidget *pagina = abrirConfiguracao(c, g, QStringLiteral("loja_morada"));
    QVERIFY(pagina && !QTest::currentTestFailed());
    QVERIFY(c.textoPresente(&g.janela));
    c.verificar(&g.moldura, QStringLiteral("general settings"));
}

void credenciais(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("at_utilizador"), c.texto);
    c.bd.db()->configSet(QStringLiteral("at_password_enc"), QStringLiteral("cifrada"));
}

// The AT user arrives with a catalogue pull, whose end refreshes the line that
// names it; a window shown again does not read it: each run builds its own.
void utilizadorAtNosUtilitarios(ContextoTextoLongo &c)
{
    credenciais(c);
    Gestao g(c);
    QWidget *pagina = abrirConfiguracao(c, g, QStringLiteral("paginaUtilitarios"));
    QVERIFY(pagina && !QTest::currentTestFailed());
    QVERIFY(c.textoPresente(pagina));
    c.verificar(&g.moldura, QStringLiteral("utilities"));
}

// The series dialog of the utilities, with one series whose `coluna` is the
// long text.
void dialogoSeriesAt(ContextoTextoLongo &c, const char *coluna)
{
    c.bd.exec(QStringLiteral("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, cod_validacao, ano) "
                             "VALUES (1, 'FS', 'A', 1, 'AAJFJMVNTN', 2025)"));
    c.bd.exec(QStringLiteral("UPDATE series_at SET %1 = ?").arg(QLatin1String(coluna)), {c.texto});
    QWidget *pagina = abrirConfiguracao(c, c.janelas<Gestao>(), QStringLiteral("paginaUtilitarios"));
    auto *series = pagina ? pagina->findChild<QPushButton *>(QStringLiteral("btnSeriesAt")) : nullptr;
    QVERIFY(series && !QTest::currentTestFailed());
    bool presente = false;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("AT series dialog"), [&c, &presente](QDialog &dialogo) {
        presente = c.textoPresente(&dialogo);
        return int(QDialog::Rejected);
    }));
    series->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

void serieNoDialogoAt(ContextoTextoLongo &c)
{
    dialogoSeriesAt(c, "doc_serie");
}

void codigoNoDialogoAt(ContextoTextoLongo &c)
{
    dialogoSeriesAt(c, "cod_validacao");
}
} // namespace

QList<CasoTextoLongo> casosGestao()
{
    return {
        {QStringLiteral("dashboard"), QStringLiteral("item, operator, customer and method"), nomesNoDashboard},
        {QStringLiteral("documents page"), QStringLiteral("customer"), clienteNosDocumentos},
        {QStringLiteral("documents page"), QStringLiteral("payment"), pagamentoNosDocumentos},
        {QStringLiteral("document detail"), QStringLiteral("item"), artigoNoDetalhe},
        {QStringLiteral("reports"), QStringLiteral("payment method"), metodoNosRelatorios},
        {QStringLiteral("reports"), QStringLiteral("item"), artigoNosRelatorios},
        {QStringLiteral("reports"), QStringLiteral("item code"), codigoNosRelatorios},
        {QStringLiteral("reports"), QStringLiteral("operator"), operadorNosRelatorios},
        {QStringLiteral("sync page"), QStringLiteral("document series"), serieNoSincronismo},
        {QStringLiteral("general settings"), QStringLiteral("every shop field"), camposDaLoja},
        {QStringLiteral("utilities"), QStringLiteral("AT user"), utilizadorAtNosUtilitarios},
        {QStringLiteral("AT series dialog"), QStringLiteral("series"), serieNoDialogoAt},
        {QStringLiteral("AT series dialog"), QStringLiteral("validation code"), codigoNoDialogoAt},
    };
}
