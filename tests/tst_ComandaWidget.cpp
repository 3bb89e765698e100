/*
 * Qt Test cases for ComandaWidget, the order screen of a table or of the counter. Sala seeds a
 * BdTeste database with one table, one operator, two families, four items, three kitchen comments
 * and an open cash register. Its GuiaoDialogos answers every dialog and message box the widget
 * opens and records each one's title, text, icon and class. Tests drive the widget through the
 * short action strings of aplicar, then read back the stored JSON with guardado() and the rows on
 * screen with linhasVisiveis(). Failures are injected with DiscoAFalhar on the disk, SondaSqlite
 * on reads, SQL triggers that raise ABORT, and a page overwritten on the disk. The layout tests
 * show the widget in a window with the main style at real screen sizes and measure its geometry,
 * fonts and pixels.
 */
#include "BdTeste.h"
#include "ComandaWidget.h"
#include "DiscoAFalhar.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LigacaoSqlite.h"
#include "LarguraEcra.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "NumericKeypadDialog.h"
#include "PainelTeste.h"
#include "ReceiptDialog.h"
#include "RotuloQuebrado.h"
#include "SondaSqlite.h"
#include "TextosInteiros.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include <sqlite3.h>

// The order screen: what a waiter's touches add, show, store and send.
class TesteComandaWidget : public QObject
{
    Q_OBJECT
public:
    // Before the first connection: a test can fill or fail the disk.
    TesteComandaWidget() { DiscoAFalhar::instalar(); }

private slots:
    void edicaoGuardaAposCadaAlteracao_data();
    void edicaoGuardaAposCadaAlteracao();
    void jsonGuardadoCompleto();
    void linhasDaLista_data();
    void linhasDaLista();
    void linhaReutilizadaMostraOComentario_data();
    void linhaReutilizadaMostraOComentario();
    void caixaFechadaNaoAdiciona();
    void tocarNaLinha_data();
    void tocarNaLinha();
    void sairDaMesaEnviaAProducao();
    void permissaoParaRemover_data();
    void permissaoParaRemover();
    void limpar_data();
    void limpar();
    void comentarioSemLinhas();
    void balcao_data();
    void balcao();
    void pagar_data();
    void pagar();
    void consultasGuardadasUmaVezCada();
    void contasIlegiveisNaoAbremNada();
    void contaQueNaoAbreAvisa();
    void contaTentadaDeNovoAoToque_data();
    void contaTentadaDeNovoAoToque();
    void gravacaoFalhadaAvisa();
    void paginaDanificadaNumaCaixa_data();
    void paginaDanificadaNumaCaixa();
    void semBaseDeDadosRecusa();
    void imagens_data();
    void imagens();
    void tilesDoCatalogo();
    void tilesDasFamiliasSeguemOCatalogo();
    void tilesMudamNoLugar_data();
    void tilesMudamNoLugar();
    void tilesMostradosAoDeslizar_data();
    void tilesMostradosAoDeslizar();
    void lojaSemArtigosSoComOTitulo();
    void capturasDeEcra_data();
    void capturasDeEcra();
    void painelCabeNoEcra_data();
    void painelCabeNoEcra();
    void contaIndisponivelNoEcra_data();
    void contaIndisponivelNoEcra();
    void textosLongeDaBorda_data();
    void textosLongeDaBorda();
    void nomeDaMesaLongo_data();
    void nomeDaMesaLongo();
    void linhaPendenteEncurtada_data();
    void linhaPendenteEncurtada();
    void medidasSobOEstiloDaJanela_data();
    void medidasSobOEstiloDaJanela();
    void nomesDasFamiliasInteiros_data();
    void nomesDasFamiliasInteiros();
    void balcaoComONomeDado_data();
    void balcaoComONomeDado();
    void linhaComoEDisposta();
    void comentariosNumDialogoProprio();
    void comentarioLongoInteiro_data();
    void comentarioLongoInteiro();
    void comentarioComEComercial();
};

namespace {
// The ids Sala inserts for the table and the operator.
const int MESA = 7;
const int OPERADOR = 11;

// Puts the language back to Portuguese when a test ends, passed or failed.
struct VoltaAoPortugues {
    DatabaseManager *db;
    // Declared after the Sala that owns the database, it is destroyed first, while the database it
    // writes to still exists.
    ~VoltaAoPortugues() { I18n::definirIdiomaGlobal(db, "pt"); }
};

// The order screen filling `janela`, under the main window's style, shown at `tamanho`.
ComandaWidget *comandaNaJanela(QWidget &janela, DatabaseManager *db, const QSize &tamanho)
{
    janela.setStyleSheet(MainWindow::estiloGlobal());
    // No margins, so the widget fills the window exactly; the window owns both the layout and the
    // widget.
    auto *layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *w = new ComandaWidget(db, &janela);
    layout->addWidget(w);
    janela.resize(tamanho);
    janela.show();
    return w;
}

// Table 7, operator Ana (role "mesas"), two families, four items, three
// kitchen comments and, unless asked otherwise, an open cash register.
struct Sala {
    BdTeste bd;
    GuiaoDialogos guiao;

    // Every test starts from an empty table list, so table 7 is the only one; with caixaAberta
    // false the register stays closed, for the test that touches an item with the register closed.
    explicit Sala(bool caixaAberta = true)
    {
        bd.exec("DELETE FROM mesas");
        bd.exec("INSERT INTO mesas (id, nome) VALUES (7, 'Mesa 7')");
        bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel) VALUES (11, 'Ana', '1111', 'mesas')");
        bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, 'Bebidas', '#123456'), (2, 'Pratos', NULL)");
        // Café 0.80 and Água 1.20 in family 1; Queijo 12.50 with the unit " KG" (shown later as
        // "kg" with three decimals); Bife 9.50, the only item in section 1, the one sent to
        // production.
        bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, familia, unidades, seccao_id) VALUES "
                "(1, 'C1', 'Café', 0.8, 1, 'un', NULL), (2, 'A1', 'Água', 1.2, 1, 'un', NULL), "
                "(3, 'Q1', 'Queijo', 12.5, 2, ' KG', NULL), (4, 'B1', 'Bife', 9.5, 2, 'un', 1)");
        // Inserted as Sem sal, Bem passado, Sem gelo; the dialog and the stored lines show them as
        // Bem passado, Sem gelo, Sem sal.
        bd.exec("INSERT INTO comentarios (descricao) VALUES ('Sem sal'), ('Bem passado'), ('Sem gelo')");
        if (caixaAberta) {
            QString erro;
            // A QVERIFY2 failure here records the failure and leaves only the constructor.
            QVERIFY2(bd.db()->caixaAbrir(OPERADOR, 50, erro, 1), qPrintable(erro));
        }
    }

    // A default Artigo when no active item has that id.
    Artigo artigo(int id)
    {
        for (const Artigo &a : bd.db()->artigos(true)) {
            if (a.id == id)
                return a;
        }
        return Artigo();
    }

    void guardarConta(const QString &json)
    {
        // A stored account of table 7; carregarMesa reads its lines as already confirmed.
        bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total) VALUES (7, 11, ?, 0)", {json});
    }

    void negar(const QString &permissao)
    {
        // A deny row for the operator's role; what has no such row is allowed in these tests.
        bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('mesas', ?, 0)", {permissao});
    }

    // The table's stored lines as "id x qty @ price {comments}", blank-separated.
    QString guardado()
    {
        // The first account of table 7; with no account the text is empty, the array is empty and
        // the result is "".
        const QString texto = bd.valor("SELECT itens FROM contas_abertas WHERE mesa_id = 7 ORDER BY id LIMIT 1").toString();
        QStringList linhas;
        for (const QJsonValue &v : QJsonDocument::fromJson(texto.toUtf8()).array()) {
            const QJsonObject o = v.toObject();
            QString linha = QStringLiteral("%1x%2@%3").arg(o["artigo_id"].toInt()).arg(o["quantidade"].toDouble())
                                .arg(o["preco_unit"].toDouble());
            // A stored line without comments has no "comentarios" key at all, so it shows no
            // braces.
            if (o.contains("comentarios")) {
                QStringList comentarios;
                for (const QJsonValue &c : o["comentarios"].toArray())
                    comentarios << c.toString();
                linha += "{" + comentarios.join(",") + "}";
            }
            linhas << linha;
        }
        return linhas.join(' ');
    }
};

QListWidget *lista(ComandaWidget &w)
{
    // The order list is the widget's first QListWidget.
    return w.findChild<QListWidget *>();
}

QPushButton *botao(QWidget &w, const QString &texto)
{
    for (auto *b : w.findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// Types each character on the numeric keypad, '.' as the decimal point: "0.5" becomes 0, point, 5,
// then OK. Any other dialog is rejected.
GuiaoDialogos::Acao teclar(const QString &valor)
{
    return [valor](QDialog &d) {
        auto *teclado = qobject_cast<NumericKeypadDialog *>(&d);
        if (!teclado)
            return int(QDialog::Rejected);
        for (const QChar c : valor) {
            if (c == '.')
                teclado->teclaPonto();
            else
                teclado->teclaDigito(c.digitValue());
        }
        return int(QDialog::Accepted);
    };
}

GuiaoDialogos::Acao marcar(const QStringList &textos)
{
    // Ticks exactly the listed boxes and unticks every other one, so an empty list removes all of
    // a line's comments.
    return [textos](QDialog &d) {
        for (auto *caixa : d.findChildren<QCheckBox *>())
            caixa->setChecked(textos.contains(caixa->text()));
        return int(QDialog::Accepted);
    };
}

// "+N" touch item N, "qI=V" / "pI=V" quantity / price of line I, "cI=a,b"
// comments of line I, "xI" remove line I, "sR" select list row R, "L" clear
// the whole order answering OK.
void aplicar(Sala &s, ComandaWidget &w, const QString &acao)
{
    // "q0=0.5" gives resto "0=0.5", indice 0 and valor "0.5"; for "+3" the index is not used and
    // resto.toInt() gives the item id.
    const QString resto = acao.mid(1);
    const int indice = resto.section('=', 0, 0).toInt();
    const QString valor = resto.section('=', 1);
    switch (acao.at(0).toLatin1()) {
    case '+': w.adicionarArtigo(s.artigo(resto.toInt())); break;
    // The keypad answer is queued before the call, because the call opens the keypad.
    case 'q': s.guiao.seguinte(teclar(valor)); w.editarQuantidade(indice); break;
    case 'p': s.guiao.seguinte(teclar(valor)); w.editarPrecoUnitario(indice); break;
    case 'c':
        s.guiao.seguinte(marcar(valor.isEmpty() ? QStringList() : valor.split(',')));
        w.dialogoComentariosLinha(indice);
        break;
    // An index past the last row is allowed: "x5" in the removal case checks that nothing changes.
    case 'x': w.removerLinha(indice); break;
    case 's': lista(w)->item(indice)->setSelected(true); break;
    case 'L':
        // The confirmation that clearing asks is answered OK.
        s.guiao.clicar(t("app.ok"));
        botao(w, t("comanda.limpar"))->click();
        break;
    default: QFAIL(qPrintable("unknown action " + acao));
    }
}

// Each row as a waiter reads it: "*" when highlighted, name, quantity, unit
// price, amount and the comment line when shown.
QStringList linhasVisiveis(ComandaWidget &w)
{
    QStringList linhas;
    QListWidget *l = lista(w);
    for (int i = 0; i < l->count(); ++i) {
        QWidget *row = l->itemWidget(l->item(i));
        // Only the row's own labels, in creation order: name, unit price, quantity, amount and,
        // when shown, the comments.
        const auto labels = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QStringList partes;
        for (auto *label : labels)
            partes << label->text();
        // A row counts as highlighted when its style sheet uses #2563eb.
        linhas << (row->styleSheet().contains("#2563eb") ? "*" : "") + partes.join('|');
    }
    return linhas;
}

// A null texto matches any text; an empty but non-null one would have to be equal.
bool temRegisto(const GuiaoDialogos &guiao, const QString &titulo, const QString &texto = QString())
{
    for (const auto &r : guiao.registos()) {
        if (r.titulo == titulo && (texto.isNull() || r.texto == texto))
            return true;
    }
    return false;
}

QList<QWidget *> tilesDaPagina(QWidget *pagina)
{
    // Tiles are recognised by their object name "tile", at any depth under the page.
    QList<QWidget *> tiles;
    for (auto *w : pagina->findChildren<QWidget *>()) {
        if (w->objectName() == "tile")
            tiles << w;
    }
    return tiles;
}

QPushButton *botaoDoTile(QWidget *tile)
{
    // The tile's button, the one whose click opens a family or adds an item.
    return tile->findChild<QPushButton *>();
}

QStackedWidget *catalogo(ComandaWidget &w)
{
    // The catalogue stack: page 0 the families, page 1 the items of the open family.
    return w.findChild<QStackedWidget *>();
}

QWidget *tileComTexto(QWidget *pagina, const QString &texto)
{
    // The first tile holding a label with exactly this text.
    for (QWidget *tile : tilesDaPagina(pagina)) {
        for (auto *label : tile->findChildren<QLabel *>()) {
            if (label->text() == texto)
                return tile;
        }
    }
    return nullptr;
}

// Columns "lingua" and "tamanho": each language at the screen's room under
// the main window's 52 px header on a 1024x768 and on a 1920x1080 display.
void casosDeEcra()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("tamanho");
    for (const char *lingua : {"pt", "en", "nl"}) {
        // 716 = 768 − 52 and, below, 1028 = 1080 − 52: the height left under the header.
        QTest::addRow("%s 1024x768", lingua) << QString(lingua) << QSize(1024, 716);
        QTest::addRow("%s 1920x1080", lingua) << QString(lingua) << QSize(1920, 1028);
    }
}

// The order panel: the widget that holds the scroll area of the order list.
QWidget *painelDaComanda(ComandaWidget &w)
{
    // Up from the list to the nearest QScrollArea, then one level more; null when either is
    // absent.
    QWidget *painel = lista(w) ? lista(w)->parentWidget() : nullptr;
    while (painel && !qobject_cast<QScrollArea *>(painel))
        painel = painel->parentWidget();
    return painel ? painel->parentWidget() : nullptr;
}

// The label of `raiz` showing exactly `texto`.
QLabel *rotuloComTexto(QWidget &raiz, const QString &texto)
{
    for (QLabel *l : raiz.findChildren<QLabel *>()) {
        if (l->text() == texto)
            return l;
    }
    return nullptr;
}

// The whole of `w`, mapped into `janela`.
QRect naJanela(QWidget *w, QWidget &janela)
{
    // The widget's top-left in window coordinates, with its own size.
    return QRect(w->mapTo(&janela, QPoint(0, 0)), w->size());
}

// `texto` shown whole, or its beginning followed by "…".
// The label's text fits inside it, measured in its own font.
bool cabe(const QLabel *rotulo)
{
    return rotulo->fontMetrics().horizontalAdvance(rotulo->text()) <= rotulo->contentsRect().width();
}

// The text with its blanks and line breaks taken out: what a wrapped text
// still holds of the whole.
QString semQuebras(QString texto)
{
    // Static, so the expression is built once; \s takes out spaces, tabs and the line breaks a
    // wrap inserts.
    static const QRegularExpression brancos(QStringLiteral("\\s"));
    return texto.remove(brancos);
}

bool inteiroOuEncurtado(const QString &mostrado, const QString &texto)
{
    // Passes when equal, or when the shown text ends in "…", is more than the "…" alone, and the
    // whole text starts with what comes before it: "Esplanada…" passes for the long table name,
    // "…" alone never does.
    return mostrado == texto || (mostrado.endsWith(QStringLiteral("…")) && mostrado.size() > 1
                                 && texto.startsWith(mostrado.chopped(1)));
}
}

void TesteComandaWidget::edicaoGuardaAposCadaAlteracao_data()
{
    QTest::addColumn<QStringList>("acoes");
    QTest::addColumn<QStringList>("gravado");
    // Each step's stored value after that action: the same item without comments adds to the line
    // it already has.
    QTest::newRow("o mesmo artigo junta-se na primeira linha")
        << QStringList{"+1", "+1", "+2", "+1"}
        << QStringList{"1x1@0.8", "1x2@0.8", "1x2@0.8 2x1@1.2", "1x3@0.8 2x1@1.2"};
    // A commented line stays apart, and later touches build and then grow a second, plain line.
    QTest::newRow("linha comentada fica à parte")
        << QStringList{"+1", "c0=Sem gelo", "+1", "+1"}
        << QStringList{"1x1@0.8", "1x1@0.8{Sem gelo}", "1x1@0.8{Sem gelo} 1x1@0.8", "1x1@0.8{Sem gelo} 1x2@0.8"};
    // Comments are stored in catalogue order; removing them all lets the next touch add to that
    // line again.
    QTest::newRow("comentários na ordem do catálogo; sem nenhum volta a juntar")
        << QStringList{"+1", "c0=Sem sal,Bem passado", "c0=", "+1"}
        << QStringList{"1x1@0.8", "1x1@0.8{Bem passado,Sem sal}", "1x1@0.8", "1x2@0.8"};
    // Queijo is set to 0.5 on the keypad, and the next touch still adds one whole unit: 1.5.
    QTest::newRow("artigo ao peso soma uma unidade")
        << QStringList{"+3", "q0=0.5", "+3"} << QStringList{"3x1@12.5", "3x0.5@12.5", "3x1.5@12.5"};
    QTest::newRow("preço unitário editado")
        << QStringList{"+1", "+1", "p0=1.5"} << QStringList{"1x1@0.8", "1x2@0.8", "1x2@1.5"};
    // After two removals "x5" finds no such line and changes nothing.
    QTest::newRow("remover uma linha") << QStringList{"+1", "+2", "x0", "x5"}
                                        << QStringList{"1x1@0.8", "1x1@0.8 2x1@1.2", "2x1@1.2", "2x1@1.2"};
    QTest::newRow("limpar tudo") << QStringList{"+1", "+2", "L"}
                                  << QStringList{"1x1@0.8", "1x1@0.8 2x1@1.2", ""};
}

void TesteComandaWidget::edicaoGuardaAposCadaAlteracao()
{
    QFETCH(QStringList, acoes);
    QFETCH(QStringList, gravado);
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Opening a free table already stores its account, before any item.
    QCOMPARE(s.bd.contar("contas_abertas"), 1);
    for (int i = 0; i < acoes.size(); ++i) {
        aplicar(s, w, acoes.at(i));
        QCOMPARE(s.guardado(), gravado.at(i));
    }
    // Every edit rewrote that one account; none added another.
    QCOMPARE(s.bd.contar("contas_abertas"), 1);
}

void TesteComandaWidget::jsonGuardadoCompleto()
{
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    aplicar(s, w, "+1");
    aplicar(s, w, "c0=Sem gelo");
    aplicar(s, w, "+1");
    // Keys come out in alphabetical order; the line without comments has no "comentarios" key, and
    // the total column holds 2 × 0.8 = 1.6.
    QCOMPARE(s.bd.valor("SELECT itens || ' ' || total FROM contas_abertas").toString(),
             QString("[{\"artigo_id\":1,\"codigo\":\"C1\",\"comentarios\":[\"Sem gelo\"],\"designacao\":\"Café\","
                     "\"iva\":23,\"preco_unit\":0.8,\"quantidade\":1},{\"artigo_id\":1,\"codigo\":\"C1\","
                     "\"designacao\":\"Café\",\"iva\":23,\"preco_unit\":0.8,\"quantidade\":1}] 1.6"));
    QCOMPARE(w.calcularTotal(), 1.6);
}

void TesteComandaWidget::linhasDaLista_data()
{
    // The unit price text: two decimals, "/" and the generic unit name.
    const QString un = "0.80/" + t("comanda.unidade_generica");
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QStringList>("acoes");
    QTest::addColumn<QStringList>("linhas");
    // Rows read name|unit price|quantity|amount; a reopened table's stored lines are all confirmed
    // and none is highlighted.
    QTest::newRow("mesa reaberta: tudo confirmado, nada destacado")
        << R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":2},
              {"artigo_id":2,"designacao":"Água","preco_unit":1.2,"quantidade":1}])"
        << QStringList{}
        << QStringList{"Café|" + un + "|2|1.60 €", "Água|1.20/" + t("comanda.unidade_generica") + "|1|1.20 €"};
    // Touching an item the table already has shows the new unit as a separate highlighted row,
    // while the confirmed row keeps its 2.
    QTest::newRow("parte pendente destacada")
        << R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":2}])" << QStringList{"+1"}
        << QStringList{"Café|" + un + "|2|1.60 €", "*Café|" + un + "|1|0.80 €"};
    // A new order's touches add to one row that is not highlighted.
    QTest::newRow("pedido novo sem destaque") << QString() << QStringList{"+1", "+1"}
                                              << QStringList{"Café|" + un + "|2|1.60 €"};
    // Two stored Café lines, one of them commented, confirm 2 units between them; two more touches
    // show as one highlighted row of 2.
    QTest::newRow("duas linhas do artigo repartem o confirmado")
        << R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":1,"comentarios":["Sem gelo"]},
              {"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":1}])"
        << QStringList{"+1", "+1"} << QStringList{"Café|" + un + "|2|1.60 €", "*Café|" + un + "|2|1.60 €"};
    // Comments are joined by ", " after 💬 in a fifth label.
    QTest::newRow("comentário da única linha confirmada")
        << R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":1,"comentarios":["Sem gelo","Sem sal"]}])"
        << QStringList{} << QStringList{"Café|" + un + "|1|0.80 €|💬 Sem gelo, Sem sal"};
    QTest::newRow("comentário da linha pendente") << QString() << QStringList{"+1", "c0=Sem gelo"}
                                                  << QStringList{"Café|" + un + "|1|0.80 €|💬 Sem gelo"};
    // After its quantity is edited, the only line shows as confirmed: 3 × 1.20 = 3.60.
    QTest::newRow("quantidade editada da única linha passa a confirmada")
        << QString() << QStringList{"+2", "q0=3"} << QStringList{"Água|1.20/" + t("comanda.unidade_generica") + "|3|3.60 €"};
    // " KG" is shown as "kg", the quantity with three decimals and a comma ("1,500"), and 1.5 ×
    // 12.50 = 18.75.
    QTest::newRow("KG com espaço mostra três casas e kg") << QString() << QStringList{"+3", "q0=1.5"}
                                                          << QStringList{"Queijo|12.50/kg|1,500|18.75 €"};
}

void TesteComandaWidget::linhasDaLista()
{
    QFETCH(QString, conta);
    QFETCH(QStringList, acoes);
    Sala s;
    if (!conta.isEmpty())
        s.guardarConta(conta);
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    for (const QString &acao : acoes)
        aplicar(s, w, acao);
    // Compared with the "linhas" column of the current row.
    QTEST(linhasVisiveis(w), "linhas");
}

// The rows are reused from one refresh to the next: one that gains a comment
// line must grow to show it, not squeeze its lines together.
void TesteComandaWidget::linhaReutilizadaMostraOComentario_data()
{
    QTest::addColumn<QStringList>("acoes");
    QTest::newRow("comentário na única linha") << QStringList{"+1", "c0=Sem gelo"};
    QTest::newRow("comentário numa de duas linhas") << QStringList{"+1", "+2", "c1=Sem gelo"};
}

void TesteComandaWidget::linhaReutilizadaMostraOComentario()
{
    QFETCH(QStringList, acoes);
    Sala s;
    ComandaWidget w(s.bd.db());
    // Shown at a real size, so the rows are laid out and their heights mean something.
    w.resize(1024, 768);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    for (const QString &acao : acoes)
        aplicar(s, w, acao);
    // Lets the rows take their new layout before they are measured.
    QCoreApplication::processEvents();
    QListWidget *l = lista(w);
    int comComentario = 0;
    for (int i = 0; i < l->count(); ++i) {
        QWidget *row = l->itemWidget(l->item(i));
        // The last direct label is the comment line when the row has one.
        const QLabel *ultimo = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).last();
        if (!ultimo->text().startsWith(QStringLiteral("💬 ")))
            continue;
        ++comComentario;
        QVERIFY(ultimo->isVisible());
        // The list gives the item at least the height the row asks for, so the comment is not
        // squeezed into the lines above it.
        QVERIFY(l->visualItemRect(l->item(i)).height() >= row->sizeHint().height());
        QVERIFY(row->rect().contains(ultimo->geometry()));
    }
    QCOMPARE(comComentario, 1);
}

void TesteComandaWidget::caixaFechadaNaoAdiciona()
{
    Sala s(false);
    ComandaWidget w(s.bd.db());
    // Counts the requests to go to the cash register screen.
    QSignalSpy caixa(&w, &ComandaWidget::irCaixa);
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Opening a family moves the catalogue to its items page.
    botaoDoTile(tileComTexto(catalogo(w)->widget(0), "Bebidas"))->click();
    QCOMPARE(catalogo(w)->currentIndex(), 1);
    // With the register closed a touch on an item asks for the register once, warns, and stores
    // and shows nothing.
    botaoDoTile(tileComTexto(catalogo(w)->widget(1), "Café"))->click();

    QCOMPARE(caixa.count(), 1);
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().titulo, t("caixa.fechada_bloqueio_titulo"));
    QCOMPARE(s.guiao.ultimo().texto, t("caixa.fechada_bloqueio_msg"));
    QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(s.guardado(), QString());
    QCOMPARE(lista(w)->count(), 0);

    QString erro;
    // Once the register is open the same tile adds the item, with no further request.
    QVERIFY(s.bd.db()->caixaAbrir(OPERADOR, 0, erro, 1));
    botaoDoTile(tileComTexto(catalogo(w)->widget(1), "Café"))->click();
    QCOMPARE(caixa.count(), 1);
    QCOMPARE(s.guardado(), QString("1x1@0.8"));
}

void TesteComandaWidget::tocarNaLinha_data()
{
    QTest::addColumn<int>("label"); // 2 quantity, 3 amount
    QTest::addColumn<bool>("soltaFora"); // the button is released away from the label
    QTest::addColumn<QString>("negada");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("quantidade") << 2 << false << QString() << t("comanda.nova_quantidade") << "1x4@0.8";
    QTest::newRow("quantidade solta fora") << 2 << true << QString() << t("comanda.nova_quantidade") << "1x4@0.8";
    // Without the permission the denial box opens instead and the line stays as it was.
    QTest::newRow("quantidade sem permissão") << 2 << false << "venda_alterar_quantidade" << t("perm.negado_titulo")
                                              << "1x1@0.8";
    QTest::newRow("preço") << 3 << false << QString() << t("comanda.preco_unitario") << "1x1@4";
    QTest::newRow("preço solto fora") << 3 << true << QString() << t("comanda.preco_unitario") << "1x1@4";
    QTest::newRow("preço sem permissão") << 3 << false << "venda_alterar_preco" << t("perm.negado_titulo")
                                         << "1x1@0.8";
}

void TesteComandaWidget::tocarNaLinha()
{
    QFETCH(int, label);
    QFETCH(bool, soltaFora);
    QFETCH(QString, negada);
    Sala s;
    if (!negada.isEmpty())
        s.negar(negada);
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    aplicar(s, w, "+1");
    // The keypad answer is queued before the touch that opens it.
    s.guiao.seguinte(teclar("4"));
    QWidget *row = lista(w)->itemWidget(lista(w)->item(0));
    QLabel *alvo = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(label);
    // Any release on the label counts, wherever the button is let go.
    QTest::mousePress(alvo, Qt::LeftButton);
    // Pressing alone opens nothing; the release does.
    QCOMPARE(s.guiao.quantos(), 0);
    QTest::mouseRelease(alvo, Qt::LeftButton, Qt::NoModifier,
                        soltaFora ? QPoint(alvo->width() + 40, alvo->height() * 3) : alvo->rect().center());
    QCOMPARE(s.guiao.quantos(), 1);
    QTEST(s.guiao.ultimo().titulo, "titulo");
    QTEST(s.guardado(), "gravado");
}

void TesteComandaWidget::sairDaMesaEnviaAProducao()
{
    Sala s;
    ComandaWidget w(s.bd.db());
    QSignalSpy gestao(&w, &ComandaWidget::irGestao);
    QSignalSpy voltou(&w, &ComandaWidget::voltarPedido);
    QSignalSpy pagar(&w, &ComandaWidget::irPagar);
    // A confirmed Café already stored before the table opens.
    s.guardarConta(R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":1}])");
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    aplicar(s, w, "+4"); // Bife goes to the kitchen, shown on screen
    // The Bife just touched is the last row, pending and highlighted.
    QCOMPARE(linhasVisiveis(w).last().left(1), QString("*"));

    // Management leaves at once and sends nothing.
    botao(w, t("nav.gestao"))->click();
    QCOMPARE(gestao.count(), 1);
    QCOMPARE(s.guiao.quantos(), 0);
    QCOMPARE(s.bd.contar("mesa_comandas_enviadas"), 0);

    // Going back to the tables opens exactly one dialog, the production ticket, and records the
    // Bife's sent quantity as 1.
    botao(w, t("nav.mesas"))->click();
    QCOMPARE(voltou.count(), 1);
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().classe, QString("ComandaProducaoDialog"));
    QCOMPARE(s.bd.valor("SELECT qtd FROM mesa_comandas_enviadas WHERE mesa_id = 7 AND artigo_id = 4").toDouble(), 1.0);

    // What was sent now counts as confirmed; the next touch is pending.
    aplicar(s, w, "+4");
    const QString un = t("comanda.unidade_generica");
    QCOMPARE(linhasVisiveis(w), (QStringList{"Café|0.80/" + un + "|1|0.80 €", "Bife|9.50/" + un + "|1|9.50 €",
                                             "*Bife|9.50/" + un + "|1|9.50 €"}));

    // Paying from the table sends what is new first.
    botao(w, t("comanda.pagar"))->click();
    QCOMPARE(pagar.count(), 1);
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(s.bd.valor("SELECT qtd FROM mesa_comandas_enviadas WHERE mesa_id = 7 AND artigo_id = 4").toDouble(), 2.0);
}

void TesteComandaWidget::permissaoParaRemover_data()
{
    QTest::addColumn<bool>("confirmada");
    QTest::addColumn<bool>("depoisDaConsulta");
    QTest::addColumn<QString>("negada");
    QTest::addColumn<bool>("removida");
    // In every row the result depends only on whether the line is confirmed: a new line needs
    // venda_anular_artigo and a confirmed one venda_anular_artigo_pos_conta; printing the bill
    // first changes nothing.
    const QString antes = "venda_anular_artigo";
    const QString depois = "venda_anular_artigo_pos_conta";
    QTest::newRow("nova, sem consulta, anular negado") << false << false << antes << false;
    QTest::newRow("nova, sem consulta, pós-conta negado") << false << false << depois << true;
    QTest::newRow("nova, após consulta, anular negado") << false << true << antes << false;
    QTest::newRow("nova, após consulta, pós-conta negado") << false << true << depois << true;
    QTest::newRow("confirmada, sem consulta, pós-conta negado") << true << false << depois << false;
    QTest::newRow("confirmada, sem consulta, anular negado") << true << false << antes << true;
    QTest::newRow("confirmada, após consulta, pós-conta negado") << true << true << depois << false;
    QTest::newRow("confirmada, após consulta, anular negado") << true << true << antes << true;
}

void TesteComandaWidget::permissaoParaRemover()
{
    QFETCH(bool, confirmada);
    QFETCH(bool, depoisDaConsulta);
    QFETCH(QString, negada);
    QFETCH(bool, removida);
    Sala s;
    if (confirmada)
        s.guardarConta(R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":1}])");
    s.negar(negada);
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    if (!confirmada)
        aplicar(s, w, "+1");
    if (depoisDaConsulta) {
        // Printing the provisional bill records one row in consultas.
        botao(w, "🖨  " + t("comanda.imp_conta_curto"))->click();
        QCOMPARE(s.bd.contar("consultas"), 1);
    }
    // Clears the records, so only what the removal opens is counted.
    s.guiao.limpar();
    // With a row selected, Limpar removes just that line.
    aplicar(s, w, "s0");
    botao(w, t("comanda.limpar"))->click();

    QCOMPARE(s.guardado(), removida ? QString() : QString("1x1@0.8"));
    QCOMPARE(temRegisto(s.guiao, t("perm.negado_titulo"), t("perm.negado_msg")), !removida);
    QCOMPARE(s.guiao.quantos(), removida ? 0 : 1); // a selected line is removed without a question
}

void TesteComandaWidget::limpar_data()
{
    QTest::addColumn<QStringList>("acoes");
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<QString>("gravado");
    // With an empty order Limpar asks nothing and stores nothing.
    QTest::newRow("comanda vazia: nada, sem pergunta") << QStringList{} << QString() << false << QString();
    QTest::newRow("sem seleção, OK apaga tudo") << QStringList{"+1", "+2"} << t("app.ok") << true << QString();
    QTest::newRow("sem seleção, cancelar mantém")
        << QStringList{"+1", "+2"} << t("app.cancelar") << true << QString("1x1@0.8 2x1@1.2");
    // Adding an item after selecting a row drops the selection, so Limpar asks about the whole
    // order again.
    QTest::newRow("seleção perdida depois de uma alteração")
        << QStringList{"+1", "s0", "+2"} << t("app.ok") << true << QString();
    // A selected row is removed without a question, leaving the other line.
    QTest::newRow("linha selecionada sai sem pergunta")
        << QStringList{"+1", "+2", "s1"} << QString() << false << QString("1x1@0.8");
}

void TesteComandaWidget::limpar()
{
    QFETCH(QStringList, acoes);
    QFETCH(QString, resposta);
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    for (const QString &acao : acoes)
        aplicar(s, w, acao);
    // The answer is queued only in the rows where a question comes.
    if (!resposta.isEmpty())
        s.guiao.clicar(resposta);
    botao(w, t("comanda.limpar"))->click();
    QTEST(temRegisto(s.guiao, t("comanda.limpar_titulo"), t("comanda.limpar_msg")), "pergunta");
    QTEST(s.guardado(), "gravado");
}

void TesteComandaWidget::comentarioSemLinhas()
{
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // With no lines the comment button asks first for a line to be selected.
    botao(w, t("comanda.btn_comentario"))->click();
    QCOMPARE(s.guiao.ultimo().titulo, t("comanda.comentario_sel_titulo"));
    QCOMPARE(s.guiao.ultimo().texto, t("comanda.comentario_sel_msg"));

    // With nothing selected the button edits the last line.
    aplicar(s, w, "+1");
    aplicar(s, w, "+2");
    // With nothing selected the comments go to the last line, Água.
    s.guiao.seguinte(marcar({"Sem gelo"}));
    botao(w, t("comanda.btn_comentario"))->click();
    QCOMPARE(s.guardado(), QString("1x1@0.8 2x1@1.2{Sem gelo}"));

    // An empty comment catalogue says so instead of opening the dialog.
    s.bd.exec("DELETE FROM comentarios");
    botao(w, t("comanda.btn_comentario"))->click();
    QCOMPARE(s.guiao.ultimo().titulo, t("comanda.comentarios_titulo"));
    QCOMPARE(s.guiao.ultimo().texto, t("comanda.sem_comentarios_catalogo"));
}

void TesteComandaWidget::balcao_data()
{
    QTest::addColumn<QStringList>("acoes");
    QTest::addColumn<QString>("botaoSair");
    QTest::addColumn<bool>("sai");
    QTest::newRow("com linhas, voltar") << QStringList{"+1"} << t("comanda.voltar") << false;
    QTest::newRow("com linhas, mesas") << QStringList{"+1"} << t("nav.mesas") << false;
    QTest::newRow("vazio, voltar") << QStringList{} << t("comanda.voltar") << true;
    QTest::newRow("esvaziado, mesas") << QStringList{"+1", "x0"} << t("nav.mesas") << true;
}

void TesteComandaWidget::balcao()
{
    QFETCH(QStringList, acoes);
    QFETCH(QString, botaoSair);
    QFETCH(bool, sai);
    Sala s;
    ComandaWidget w(s.bd.db());
    QSignalSpy voltou(&w, &ComandaWidget::voltarPedido);
    // Table 0 is the counter.
    w.carregarMesa(0, "Balcão", OPERADOR, "Ana");
    for (const QString &acao : acoes)
        aplicar(s, w, acao);
    // Leaving with lines is refused with a box; an empty or emptied order leaves.
    botao(w, botaoSair)->click();

    QCOMPARE(voltou.count(), sai ? 1 : 0);
    QCOMPARE(temRegisto(s.guiao, t("comanda.balcao_titulo"), t("comanda.balcao_bloqueado_msg")), !sai);
    QCOMPARE(s.bd.contar("contas_abertas"), 0); // a counter order lives in memory only
}

void TesteComandaWidget::pagar_data()
{
    QTest::addColumn<int>("mesa");
    QTest::addColumn<QStringList>("acoes");
    QTest::addColumn<QString>("negada");
    QTest::addColumn<bool>("emite");
    QTest::addColumn<QString>("aviso");
    // Three touches give two lines: Café with quantity 2 and Água, total 2 × 0.80 + 1.20 = 2.80.
    QTest::newRow("mesa") << MESA << QStringList{"+1", "+1", "+2"} << QString() << true << QString();
    // The counter pays with account id 0.
    QTest::newRow("balcão com conta 0") << 0 << QStringList{"+1", "+1", "+2"} << QString() << true << QString();
    QTest::newRow("vazia") << MESA << QStringList{} << QString() << false << t("comanda.vazia_titulo");
    // Without venda_fechar_conta the denial box opens and no payment request is sent.
    QTest::newRow("sem permissão") << MESA << QStringList{"+1"} << "venda_fechar_conta" << false
                                   << t("perm.negado_titulo");
}

void TesteComandaWidget::pagar()
{
    QFETCH(int, mesa);
    QFETCH(QStringList, acoes);
    QFETCH(QString, negada);
    QFETCH(bool, emite);
    QFETCH(QString, aviso);
    Sala s;
    if (!negada.isEmpty())
        s.negar(negada);
    ComandaWidget w(s.bd.db());
    QSignalSpy pagar(&w, &ComandaWidget::irPagar);
    w.carregarMesa(mesa, mesa ? "Mesa 7" : "Balcão", OPERADOR, "Ana");
    for (const QString &acao : acoes)
        aplicar(s, w, acao);
    botao(w, t("comanda.pagar"))->click();

    QCOMPARE(pagar.count(), emite ? 1 : 0);
    if (!emite) {
        QCOMPARE(s.guiao.ultimo().titulo, aviso);
        return;
    }
    // A table pays its stored account's id; the counter has no stored account and passes 0.
    const int contaEsperada = mesa ? s.bd.valor("SELECT id FROM contas_abertas").toInt() : 0;
    QCOMPARE(pagar.at(0).at(0).toInt(), contaEsperada);
    // The arguments are the account id, the list of ItemComanda, the total and the ids of the
    // printed bills.
    const auto itens = pagar.at(0).at(1).value<QList<ItemComanda>>();
    QCOMPARE(itens.size(), 2);
    QCOMPARE(itens.at(0).quantidade, 2.0);
    QCOMPARE(pagar.at(0).at(2).toDouble(), 2.8);
    QVERIFY(pagar.at(0).at(3).value<QList<int>>().isEmpty());
}

void TesteComandaWidget::consultasGuardadasUmaVezCada()
{
    Sala s;
    ComandaWidget w(s.bd.db());
    QSignalSpy pagar(&w, &ComandaWidget::irPagar);
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QPushButton *imprimir = botao(w, "🖨  " + t("comanda.imp_conta_curto"));

    // Printing an empty order records nothing and opens no receipt.
    imprimir->click(); // empty order: nothing recorded
    QCOMPARE(s.bd.contar("consultas"), 0);
    aplicar(s, w, "+1");
    QString recibo;
    // Keeps the receipt's HTML, then closes it.
    s.guiao.seguinte([&recibo](QDialog &d) {
        if (auto *r = qobject_cast<ReceiptDialog *>(&d))
            recibo = r->gerarHTML();
        return int(QDialog::Rejected);
    });
    imprimir->click();
    QVERIFY(recibo.contains("Mesa 7") && recibo.contains("Café"));
    // The receipt carries the series and number recorded for the bill.
    QVERIFY2(recibo.contains(s.bd.valor("SELECT doc_serie || '/' || numero FROM consultas").toString()), qPrintable(recibo));
    aplicar(s, w, "+2");
    imprimir->click();
    QCOMPARE(s.guardado(), QString("1x1@0.8 2x1@1.2")); // the bill changes nothing of the order
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(s.guiao.ultimo().classe, QString("ReceiptDialog"));

    // The trigger makes the next bill's insert fail with SQLite's message.
    s.bd.exec("CREATE TRIGGER recusa BEFORE INSERT ON consultas BEGIN SELECT RAISE(ABORT, 'sem papel'); END");
    imprimir->click();
    QCOMPARE(s.guiao.quantos(), 3); // the warning, no receipt
    QCOMPARE(s.guiao.ultimo().titulo, t("comanda.consulta_erro_titulo"));
    QVERIFY(s.guiao.ultimo().texto.contains("sem papel"));

    botao(w, t("comanda.pagar"))->click();
    QCOMPARE(pagar.count(), 1);
    // Paying passes the ids of both recorded bills, lowest first.
    const QList<int> ids = pagar.at(0).at(3).value<QList<int>>();
    QCOMPARE(ids, (QList<int>{s.bd.valor("SELECT MIN(id) FROM consultas").toInt(),
                              s.bd.valor("SELECT MAX(id) FROM consultas").toInt()}));
    QCOMPARE(s.bd.contar("consultas"), 2);
    // Both bills belong to the same open account.
    QCOMPARE(s.bd.valor("SELECT COUNT(DISTINCT conta_aberta_id) FROM consultas").toInt(), 1);

    // Clearing the order forgets its provisional bills.
    aplicar(s, w, "L");
    aplicar(s, w, "+1");
    botao(w, t("comanda.pagar"))->click();
    // After clearing, the next payment passes no bill ids.
    QVERIFY(pagar.at(1).at(3).value<QList<int>>().isEmpty());
}

void TesteComandaWidget::contasIlegiveisNaoAbremNada()
{
    Sala s;
    // Café is put in section 1, so its stored units would be sent to production; the table already
    // sent 2.
    s.bd.exec("UPDATE artigos SET seccao_id = 1 WHERE id = 1");
    s.guardarConta(R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":2}])");
    s.bd.exec("INSERT INTO mesa_comandas_enviadas (mesa_id, artigo_id, qtd) VALUES (7, 1, 2)");
    SondaSqlite sonda(s.bd.sql());
    // Reads of contas_abertas are refused from here on.
    sonda.negarLeitura("contas_abertas", "label");

    ComandaWidget w(s.bd.db());
    QSignalSpy voltou(&w, &ComandaWidget::voltarPedido);
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // One critical error box while opening the table.
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(s.guiao.ultimo().titulo, t("comum.erro"));
    QCOMPARE(s.bd.contar("contas_abertas"), 1); // no new empty account over the unreadable one

    // A touch while the account is unreadable warns again and adds no line.
    aplicar(s, w, "+1");
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(lista(w)->count(), 0);

    // Leaving sends no ticket and no cancellation; the sent quantity and the stored lines stay as
    // they were.
    botao(w, t("comanda.voltar"))->click();
    QCOMPARE(voltou.count(), 1);
    QCOMPARE(s.guiao.quantos(), 2); // no production ticket, no cancellation
    QCOMPARE(s.bd.contar("pedido_anulacoes"), 0);
    QCOMPARE(s.bd.valor("SELECT qtd FROM mesa_comandas_enviadas WHERE mesa_id = 7").toDouble(), 2.0);
    QCOMPARE(s.bd.valor("SELECT itens FROM contas_abertas").toString(),
             QString(R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":2}])"));
}

void TesteComandaWidget::contaQueNaoAbreAvisa()
{
    Sala s;
    // Every new account is refused with this message.
    s.bd.exec("CREATE TRIGGER recusa BEFORE INSERT ON contas_abertas BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
    QVERIFY(s.guiao.ultimo().texto.contains("disco cheio"));

    // The item is not added, and the box repeats the trigger's message.
    aplicar(s, w, "+1"); // refused again, with the same reason
    QCOMPARE(s.guiao.quantos(), 2);
    QVERIFY(s.guiao.ultimo().texto.contains("disco cheio"));
    QCOMPARE(lista(w)->count(), 0);
}

void TesteComandaWidget::contaTentadaDeNovoAoToque_data()
{
    QTest::addColumn<int>("codigo"); // SQLite's answer to every write; SQLITE_OK: the read is refused
    QTest::newRow("disco cheio") << int(SQLITE_FULL);
    QTest::newRow("disco a falhar") << int(SQLITE_IOERR_WRITE);
    QTest::newRow("contas ilegíveis") << int(SQLITE_OK);
}

// A free table opened while the disk is full, or its accounts unreadable:
// the box names the disk and the screen has no account. Each touch on an
// item tries the account again, and refuses with a fresh answer while the
// disk still fails; once it answers, the touch opens the account (or reads
// the one stored) and adds the item once.
void TesteComandaWidget::contaTentadaDeNovoAoToque()
{
    QFETCH(int, codigo);
    Sala s;
    // In the read case an account is stored first, so the retry must read it instead of opening
    // another.
    const bool leitura = codigo == SQLITE_OK;
    if (leitura)
        s.guardarConta(R"([{"artigo_id":2,"designacao":"Água","preco_unit":1.2,"quantidade":2}])");
    ComandaWidget w(s.bd.db());
    {
        // Either failure lives only until the end of this block; leaving it gives the disk and the
        // reads back.
        std::optional<DiscoAFalhar::Falha> disco;
        std::optional<SondaSqlite> sonda;
        if (leitura) {
            sonda.emplace(s.bd.sql());
            sonda->negarLeitura("contas_abertas", "label");
        } else {
            disco.emplace(s.bd.pasta(), codigo);
        }
        w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
        QCOMPARE(s.guiao.quantos(), 1);
        QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
        if (!leitura) {
            // The box names the database's folder.
            QVERIFY2(s.guiao.ultimo().texto.contains(s.bd.pasta()), qPrintable(s.guiao.ultimo().texto));
            QVERIFY(disco->recusadas() > 0);
        }
        // The count of refused writes before the touch.
        const int recusadas = disco ? disco->recusadas() : 0;

        aplicar(s, w, "+1"); // the disk still fails: tried again, refused again
        QCOMPARE(s.guiao.quantos(), 2);
        QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
        // The touch must have tried the disk again and been refused again.
        if (disco)
            QVERIFY2(disco->recusadas() > recusadas, "the touch showed the kept error without trying the disk");
        QCOMPARE(lista(w)->count(), 0);
    }

    // Once the disk answers, the touch adds the item and opens no new box: the count stays at 2.
    aplicar(s, w, "+1"); // the disk answers again
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(s.bd.contar("contas_abertas"), 1);
    // In the read case the stored Água stays first and confirmed, and the new Café is pending.
    QCOMPARE(s.guardado(), leitura ? QString("2x2@1.2 1x1@0.8") : QString("1x1@0.8"));
    const QString un = t("comanda.unidade_generica");
    QCOMPARE(linhasVisiveis(w), leitura ? (QStringList{"Água|1.20/" + un + "|2|2.40 €", "*Café|0.80/" + un + "|1|0.80 €"})
                                        : (QStringList{"Café|0.80/" + un + "|1|0.80 €"}));
    // A second touch adds to the same line, with still one account.
    aplicar(s, w, "+1");
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(s.bd.contar("contas_abertas"), 1);
    QCOMPARE(s.guardado(), leitura ? QString("2x2@1.2 1x2@0.8") : QString("1x2@0.8"));
}

void TesteComandaWidget::gravacaoFalhadaAvisa()
{
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCOMPARE(s.guiao.quantos(), 0);
    // From here on every update of the account aborts with this message.
    s.bd.exec("CREATE TRIGGER recusa BEFORE UPDATE ON contas_abertas BEGIN SELECT RAISE(ABORT, 'só leitura'); END");
    aplicar(s, w, "+1");
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
    QVERIFY(s.guiao.ultimo().texto.contains("só leitura"));
    QCOMPARE(lista(w)->count(), 1); // the screen goes on with the line
}

namespace {
// The page of `tabela` overwritten on the disk under the terminal's open
// connection, through SQLite's own handle on the store (a descriptor of the
// test's own, once closed, would take the connection's locks with it); the
// connection's cache given back, so its next read of the table meets it.
void danificarPagina(BdTeste &bd, const QString &tabela)
{
    // Moves the write-ahead log into the main file, so the page written below is the one the next
    // read takes.
    bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // The table's root page; pages are numbered from 1, so it starts at byte (pagina − 1) × page
    // size.
    const qint64 pagina = bd.valor("SELECT rootpage FROM sqlite_master WHERE name = ?", {tabela}).toLongLong();
    const qint64 tamanho = bd.valor("PRAGMA page_size").toLongLong();
    QVERIFY(pagina > 1 && tamanho > 0);
    sqlite3_file *ficheiro = nullptr;
    // SQLITE_FCNTL_FILE_POINTER hands back the sqlite3_file of the "main" database.
    QCOMPARE(sqlite3_file_control(LigacaoSqlite::de(bd.sql()), "main", SQLITE_FCNTL_FILE_POINTER, &ficheiro),
             SQLITE_OK);
    QVERIFY(ficheiro && ficheiro->pMethods);
    const QByteArray dano(tamanho, '\xff');
    // The whole page is filled with 0xFF bytes through the file's own write method.
    QCOMPARE(ficheiro->pMethods->xWrite(ficheiro, dano.constData(), int(tamanho), (pagina - 1) * tamanho), SQLITE_OK);
    bd.exec("PRAGMA shrink_memory");
}
} // namespace

void TesteComandaWidget::paginaDanificadaNumaCaixa_data()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << QString(lingua);
}

// The catalogue's page damaged on the disk while the order screen is open.
// Opening the table again, and the families page's button to read it
// again, each tell it in one box: in the operator's language, the store
// damaged and what to do, SQLite's own words once after it; neither the
// disk's failure (the disk gave the page) nor the driver's words.
void TesteComandaWidget::paginaDanificadaNumaCaixa()
{
    QFETCH(QString, lingua);
    Sala s;
    // An account is stored, so the bill can still be read while the catalogue cannot.
    s.guardarConta(R"([{"artigo_id":2,"designacao":"Água","preco_unit":1.2,"quantidade":2}])");
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), QSize(1024, 716));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // The first opening, before the damage, opens no box.
    QCOMPARE(s.guiao.quantos(), 0);
    danificarPagina(s.bd, "artigos");

    // SQLite's own words for a damaged store.
    const QString sqlite = QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT));
    // The catalogue message wraps the damaged-store message, which carries the folder and SQLite's
    // words.
    const QString esperado = t("comanda.catalogo_erro",
                               {{"erro", t("erro.base_danificada", {{"pasta", s.bd.pasta()}, {"erro", sqlite}})}});
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCOMPARE(s.guiao.quantos(), 1);
    QCOMPARE(s.guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(s.guiao.ultimo().texto, esperado);
    // SQLite's words appear once, not repeated by a wrapping layer.
    QCOMPARE(s.guiao.ultimo().texto.count(sqlite), 1);
    QCOMPARE(linhasVisiveis(*w).size(), 1); // the bill was read: only the catalogue is missing

    auto *lerDeNovo = w->findChild<QPushButton *>("btnLerCatalogo");
    QVERIFY(lerDeNovo && lerDeNovo->isVisible());
    QTest::mouseClick(lerDeNovo, Qt::LeftButton);
    QCoreApplication::processEvents(); // the button's queued reading
    QCOMPARE(s.guiao.quantos(), 2);
    QCOMPARE(s.guiao.ultimo().texto, esperado);
}

void TesteComandaWidget::semBaseDeDadosRecusa()
{
    GuiaoDialogos guiao;
    // The recorder exists before the widget, so the denial box is caught.
    ComandaWidget w(nullptr);
    // With no database every permission is refused and the denial box opens.
    QVERIFY(!w.verificarPermissao("venda_fechar_conta"));
    QCOMPARE(guiao.ultimo().titulo, t("perm.negado_titulo"));
    QCOMPARE(guiao.ultimo().texto, t("perm.negado_msg"));
}

void TesteComandaWidget::imagens_data()
{
    // "@" stands for the temporary root; the fallback folder is a setting.
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("ficheiro");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("mostra");
    // Names inside the images folder, subfolders included, are shown.
    QTest::newRow("na pasta de imagens") << "cafe.png" << "data/images/cafe.png" << "@/base/" << true;
    QTest::newRow("numa subpasta") << "sub/cafe.png" << "data/images/sub/cafe.png" << "@/base/" << true;
    // A name that climbs out of the images folder, at its start or halfway, shows nothing.
    QTest::newRow("sobe com ..") << "../cafe.png" << "data/cafe.png" << "@/base/" << false;
    QTest::newRow("sobe a meio") << "sub/../../cafe.png" << "data/cafe.png" << "@/base/" << false;
    // An absolute path, a backslash or a Windows drive letter is refused even where the file
    // exists.
    QTest::newRow("caminho absoluto") << "@/fora/cafe.png" << "fora/cafe.png" << "" << false;
    QTest::newRow("barra invertida") << "sub\\cafe.png" << "data/images/sub\\cafe.png" << "@/base/" << false;
    QTest::newRow("unidade do Windows") << "C:cafe.png" << "data/images/C:cafe.png" << "@/base/" << false;
    // The setting's folder is tried too, with or without an images subfolder.
    QTest::newRow("pasta alternativa, images") << "cafe.png" << "base/images/cafe.png" << "@/base/" << true;
    QTest::newRow("pasta alternativa") << "cafe.png" << "base/cafe.png" << "@/base/" << true;
}

void TesteComandaWidget::imagens()
{
    QFETCH(QString, nome);
    QFETCH(QString, ficheiro);
    QFETCH(QString, base);
    QTemporaryDir raiz;
    const QByteArray appImageAntes = qgetenv("APPIMAGE");
    // APPIMAGE points into the temporary root, so the data/images folder the cases expect is the
    // one created below; the old value is put back at the end.
    qputenv("APPIMAGE", (raiz.path() + "/pos.AppImage").toUtf8());
    nome.replace("@", raiz.path());
    base.replace("@", raiz.path());
    // data/images/sub exists in every case, even when the picture lies elsewhere.
    QVERIFY(QDir().mkpath(raiz.filePath("data/images/sub")));
    const QString caminho = raiz.filePath(ficheiro);
    QVERIFY(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    // A 40 × 30 red PNG written where the case says.
    QImage imagem(40, 30, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QVERIFY(imagem.save(caminho, "PNG"));

    Sala s;
    s.bd.exec("UPDATE artigos SET img = ? WHERE id = 1", {nome});
    s.bd.exec("UPDATE familias SET img = ? WHERE id = 1", {nome});
    // The fallback folder setting, empty for the absolute case.
    s.bd.db()->configSet(ComandaWidget::chavePastaImagens(), base);
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QWidget *familia = tileComTexto(catalogo(w)->widget(0), "Bebidas");
    botaoDoTile(familia)->click();
    QWidget *artigo = tileComTexto(catalogo(w)->widget(1), "Café");
    // A tile shows a picture when any of its labels holds a pixmap; the family tile and the item
    // tile must agree.
    auto temImagem = [](QWidget *tile) {
        for (auto *label : tile->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                return true;
        }
        return false;
    };
    QTEST(temImagem(familia), "mostra");
    QTEST(temImagem(artigo), "mostra");
    if (appImageAntes.isEmpty())
        qunsetenv("APPIMAGE");
    else
        qputenv("APPIMAGE", appImageAntes);
}

void TesteComandaWidget::tilesDoCatalogo()
{
    Sala s;
    s.bd.exec("DELETE FROM artigos");
    s.bd.exec("DELETE FROM familias");
    // Thirteen families, F1 the only one with a stored colour.
    for (int f = 1; f <= 13; ++f)
        s.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, ?)",
                  {f, QString("F%1").arg(f), f == 1 ? QVariant("#123456") : QVariant()});
    for (int i = 1; i <= 7; ++i)
        s.bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES (?, 2.5, 1)", {QString("Vinho %1").arg(i)});
    // Sopa in F3, Bolo in F13, and F2 with only a deactivated item.
    s.bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES ('Sopa', 3, 3), ('Bolo', 2, 13), "
              "('Inativo', 1, 2)");
    s.bd.exec("UPDATE artigos SET desactivo = 1 WHERE designacao = 'Inativo'");
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");

    // Families without a sellable active item get no tile, but keep their colour slot.
    QWidget *familias = catalogo(w)->widget(0);
    // Only F1, F3 and F13 have an active item, so only they get a tile.
    QCOMPARE(tilesDaPagina(familias).size(), 3);
    QVERIFY(!tileComTexto(familias, "F2"));
    const QMap<QString, QString> cores{{"F1", "#123456"}, {"F3", "#2980b9"}, {"F13", "#e67e22"}};
    for (auto it = cores.cbegin(); it != cores.cend(); ++it) {
        QWidget *tile = tileComTexto(familias, it.key());
        QVERIFY2(tile, qPrintable(it.key()));
        QVERIFY2(botaoDoTile(tile)->styleSheet().contains("border: 2px solid " + it.value()), qPrintable(it.key()));
        // Every family tile is 160 px high.
        QCOMPARE(tile->height(), 160);
    }
    // F1's tile counts its 7 items.
    QVERIFY(tileComTexto(familias, t("familias.artigos_count", {{"n", 7}})));

    // Seven items: six on the first row, the seventh alone in the first column.
    botaoDoTile(tileComTexto(familias, "F1"))->click();
    QWidget *artigos = catalogo(w)->widget(1);
    QCOMPARE(tilesDaPagina(artigos).size(), 7);
    auto *grelha = qobject_cast<QGridLayout *>(tileComTexto(artigos, "Vinho 7")->parentWidget()->layout());
    int linha = 0, coluna = 0, a = 0, b = 0;
    grelha->getItemPosition(grelha->indexOf(tileComTexto(artigos, "Vinho 7")), &linha, &coluna, &a, &b);
    QCOMPARE(linha, 1);
    QCOMPARE(coluna, 0);
    // An item tile shows its price as "€2,50".
    QVERIFY(tileComTexto(artigos, "€2,50"));
    // Items take their family's stored colour for their border.
    QVERIFY(botaoDoTile(tileComTexto(artigos, "Vinho 1"))->styleSheet().contains("border: 2px solid #123456"));

    // Back and into another family: nothing of the first stays behind.
    botao(w, t("familias.voltar"))->click();
    QCOMPARE(catalogo(w)->currentIndex(), 0);
    botaoDoTile(tileComTexto(familias, "F3"))->click();
    // Deletes the first family's tiles, which were deleted later, before they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(tilesDaPagina(artigos).size(), 1);
    // F3's items are bordered in #2d4a6e, not the #2980b9 of F3's family tile.
    QVERIFY(botaoDoTile(tileComTexto(artigos, "Sopa"))->styleSheet().contains("border: 2px solid #2d4a6e"));
}

// A store without items: the families page holds only its title and the
// order its empty list.
void TesteComandaWidget::lojaSemArtigosSoComOTitulo()
{
    Sala s;
    s.bd.exec("DELETE FROM artigos");
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), QSize(1024, 716));
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCoreApplication::processEvents();
    QWidget *pagina = catalogo(*w)->widget(0);
    QStringList textos;
    for (QLabel *l : pagina->findChildren<QLabel *>())
        textos << l->text();
    // The title is the only label on the page.
    QCOMPARE(textos, QStringList{t("familias.titulo")});
    QVERIFY(tilesDaPagina(pagina).isEmpty());
    QVERIFY(lista(*w)->isVisible());
    QCOMPARE(lista(*w)->count(), 0);
}

// The family page is kept from one table to the next while it would show the
// same; a change to the catalogue or to the language shows at the next table.
void TesteComandaWidget::tilesDasFamiliasSeguemOCatalogo()
{
    Sala s;
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QWidget *pagina = catalogo(w)->widget(0);
    botaoDoTile(tileComTexto(pagina, "Bebidas"))->click();
    // Opening the same table again keeps the page object and returns to the families.
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCOMPARE(catalogo(w)->widget(0), pagina);
    QCOMPARE(catalogo(w)->currentIndex(), 0);

    s.bd.exec("UPDATE familias SET nome = 'Vinhos' WHERE id = 1");
    // The rename plus a third item in Pratos, which already holds Queijo and Bife.
    s.bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, familia) VALUES (5, 'P5', 'Sopa', 3, 2)");
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    pagina = catalogo(w)->widget(0);
    QVERIFY(!tileComTexto(pagina, "Bebidas"));
    QVERIFY(tileComTexto(pagina, "Vinhos"));
    QVERIFY(tileComTexto(pagina, t("familias.artigos_count", {{"n", 3}})));
    // Still two tiles: the family was renamed, not added.
    QCOMPARE(tilesDaPagina(pagina).size(), 2);

    // After a language change the next table shows the count in English.
    I18n::definirIdiomaGlobal(s.bd.db(), "en");
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    pagina = catalogo(w)->widget(0);
    QVERIFY(tileComTexto(pagina, "3 items"));
    QStringList textos;
    for (auto *label : pagina->findChildren<QLabel *>())
        textos << label->text();
    QVERIFY(textos.contains(t("familias.titulo")));
}

// A catalogue change shows at the next table on the tiles already built: the
// same tile, and the same count in it, with the new texts and colour.
void TesteComandaWidget::tilesMudamNoLugar_data()
{
    QTest::addColumn<QStringList>("mudanca");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("artigos");
    QTest::addColumn<QString>("cor");
    QTest::addColumn<int>("tiles");
    // Adding Chá makes Bebidas count 3; deactivating Café leaves 1.
    QTest::newRow("artigo acrescentado")
        << QStringList{"INSERT INTO artigos (id, codigo, designacao, preco1, familia) VALUES (5, 'C5', 'Chá', 1, 1)"}
        << "Bebidas" << 3 << "#123456" << 2;
    QTest::newRow("artigo desativado") << QStringList{"UPDATE artigos SET desactivo = 1 WHERE id = 1"} << "Bebidas" << 1
                                       << "#123456" << 2;
    QTest::newRow("família renomeada") << QStringList{"UPDATE familias SET nome = 'Vinhos' WHERE id = 1"} << "Vinhos"
                                       << 2 << "#123456" << 2;
    QTest::newRow("outra cor") << QStringList{"UPDATE familias SET cor_hex = '#654321' WHERE id = 1"} << "Bebidas" << 2
                               << "#654321" << 2;
    // A new family with an item adds a third tile next to the two kept.
    QTest::newRow("família nova") << QStringList{"INSERT INTO familias (id, nome) VALUES (3, 'Sobremesas')",
                                                 "INSERT INTO artigos (id, codigo, designacao, preco1, familia) "
                                                 "VALUES (5, 'S5', 'Pudim', 3, 3)"}
                                  << "Bebidas" << 2 << "#123456" << 3;
}

void TesteComandaWidget::tilesMudamNoLugar()
{
    QFETCH(QStringList, mudanca);
    QFETCH(QString, nome);
    QFETCH(int, artigos);
    QFETCH(QString, cor);
    QFETCH(int, tiles);
    Sala s;
    ComandaWidget w(s.bd.db());
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QWidget *pagina = catalogo(w)->widget(0);
    // QPointer turns null if its tile is deleted, so a rebuild would show.
    const QPointer<QWidget> bebidas = tileComTexto(pagina, "Bebidas");
    const QPointer<QWidget> pratos = tileComTexto(pagina, "Pratos");
    QVERIFY(bebidas && pratos);
    QPointer<QLabel> contagem;
    // Bebidas counts Café and Água: 2.
    for (QLabel *l : bebidas->findChildren<QLabel *>()) {
        if (l->text() == t("familias.artigos_count", {{"n", 2}}))
            contagem = l;
    }
    QVERIFY(contagem);

    for (const QString &instrucao : mudanca)
        s.bd.exec(instrucao);
    w.carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QVERIFY2(bebidas && pratos, "a tile was built again");
    QCOMPARE(tileComTexto(pagina, nome), bebidas.data());
    QCOMPARE(tileComTexto(pagina, "Pratos"), pratos.data());
    QVERIFY2(contagem, "the count was built again");
    // The count label's third ancestor is still the Bebidas tile.
    QCOMPARE(contagem->parentWidget()->parentWidget()->parentWidget(), bebidas.data());
    QCOMPARE(contagem->text(), t("familias.artigos_count", {{"n", artigos}}));
    QVERIFY(botaoDoTile(bebidas)->styleSheet().contains("border: 2px solid " + cor));
    QCOMPARE(tilesDaPagina(pagina).size(), tiles);

    // The tile opens its family as it is now.
    QTest::mouseClick(botaoDoTile(bebidas), Qt::LeftButton);
    QCOMPARE(catalogo(w)->currentIndex(), 1);
    QCOMPARE(tilesDaPagina(catalogo(w)->widget(1)).size(), artigos);
}

// A catalogue longer than the screen: every tile scrolled into view shows its
// family's name and count, in the catalogue's order, and opens its family.
void TesteComandaWidget::tilesMostradosAoDeslizar_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 716);
    QTest::newRow("1920x1080") << QSize(1920, 1028);
}

void TesteComandaWidget::tilesMostradosAoDeslizar()
{
    QFETCH(QSize, tamanho);
    const int familias = 100;
    Sala s;
    s.bd.exec("DELETE FROM artigos");
    s.bd.exec("DELETE FROM familias");
    // A hundred families with one item each, more than the screen can show.
    for (int f = 1; f <= familias; ++f) {
        s.bd.exec("INSERT INTO familias (id, nome) VALUES (?, ?)", {f, QString("F%1").arg(f)});
        s.bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES (?, 1, ?)", {QString("A%1").arg(f), f});
    }
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCoreApplication::processEvents();
    QWidget *pagina = catalogo(*w)->widget(0);
    auto *area = pagina->findChild<QScrollArea *>();
    QVERIFY(area);
    QScrollBar *barra = area->verticalScrollBar();
    // The page must scroll, or the sweep would prove nothing.
    QVERIFY(barra->maximum() > 0);
    const QList<QWidget *> tiles = tilesDaPagina(pagina);
    QCOMPARE(tiles.size(), familias);
    auto *grelha = qobject_cast<QGridLayout *>(tiles.constFirst()->parentWidget()->layout());
    QVERIFY(grelha);

    QSet<int> vistas;
    QWidget *ultimo = nullptr;
    // Scrolls by pageStep, clamped to the maximum, and stops after the maximum's view has been
    // checked.
    for (int valor = 0;; valor = qMin(valor + barra->pageStep(), barra->maximum())) {
        barra->setValue(valor);
        QCoreApplication::processEvents();
        const QRect vista = area->viewport()->rect();
        for (QWidget *tile : tiles) {
            // Tiles outside the viewport at this position are skipped.
            if (!vista.intersects(QRect(tile->mapTo(area->viewport(), QPoint(0, 0)), tile->size())))
                continue;
            int linha = 0, coluna = 0, a = 0, b = 0;
            grelha->getItemPosition(grelha->indexOf(tile), &linha, &coluna, &a, &b);
            // Six columns: row 16, column 3 is family 16 × 6 + 3 + 1 = 100.
            const int f = linha * 6 + coluna + 1;
            QVERIFY2(tile->isVisible(), qPrintable(QString("F%1 at %2").arg(f).arg(valor)));
            QStringList textos;
            for (QLabel *l : tile->findChildren<QLabel *>())
                textos << l->text();
            QVERIFY2(textos.contains(QString("F%1").arg(f)), qPrintable(textos.join(", ")));
            QVERIFY2(textos.contains(t("familias.artigos_count", {{"n", 1}})), qPrintable(textos.join(", ")));
            vistas << f;
            if (f == familias)
                ultimo = tile;
        }
        if (valor == barra->maximum())
            break;
    }
    // Every family was seen in some view.
    QCOMPARE(vistas.size(), familias);
    QVERIFY(ultimo);
    // The last tile opens its family, whose only item is A100.
    QTest::mouseClick(botaoDoTile(ultimo), Qt::LeftButton);
    QCOMPARE(catalogo(*w)->currentIndex(), 1);
    QVERIFY(tileComTexto(catalogo(*w)->widget(1), QString("A%1").arg(familias)));
}

void TesteComandaWidget::capturasDeEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TesteComandaWidget::capturasDeEcra()
{
    QFETCH(QSize, tamanho);
    Sala s;
    s.bd.exec("DELETE FROM artigos");
    s.bd.exec("DELETE FROM familias");
    const QStringList familias{"Cafetaria", "Bebidas", "Cervejas", "Vinhos", "Entradas", "Pratos", "Sobremesas", "Snacks"};
    // An empty colour stores NULL, so those families take the colour of their slot.
    const QStringList cores{"#6d4c41", "", "#b7950b", "#7b241c", "", "#1e8449", "", "#2471a3"};
    for (int f = 0; f < familias.size(); ++f) {
        s.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, ?)",
                  {f + 1, familias.at(f), cores.at(f).isEmpty() ? QVariant() : QVariant(cores.at(f))});
        // Item id f × 5 + i, code "fi", price 1.1 × i + f.
        for (int i = 1; i <= 5; ++i)
            s.bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, familia) VALUES (?, ?, ?, ?, ?)",
                      {f * 5 + i, QString("%1%2").arg(f).arg(i), QString("%1 %2").arg(familias.at(f)).arg(i), 1.1 * i + f, f + 1});
    }
    // Code '51' is family index 5, Pratos, item 1: id 26, the one in the stored account.
    s.bd.exec("UPDATE artigos SET designacao = 'Bife da vazia grelhado com batata frita' WHERE codigo = '51'");
    s.guardarConta(R"([{"artigo_id":1,"designacao":"Cafetaria 1","preco_unit":1.1,"quantidade":2},
                      {"artigo_id":26,"designacao":"Bife da vazia grelhado com batata frita","preco_unit":6.5,
                       "quantidade":1,"comentarios":["Bem passado"]}])");

    QWidget janela;
    auto *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Item 11 is the first of Cervejas; two touches on it and one on Cafetaria 1.
    aplicar(s, *w, "+11");
    aplicar(s, *w, "+11");
    aplicar(s, *w, "+1");
    QCoreApplication::processEvents();
    QCOMPARE(tilesDaPagina(catalogo(*w)->widget(0)).size(), 8);
    const QString prefixo = QString("comanda_%1x%2_").arg(tamanho.width()).arg(tamanho.height());
    PainelTeste::capturar(janela, prefixo + "familias");
    // Pratos opens with its five items.
    botaoDoTile(tileComTexto(catalogo(*w)->widget(0), "Pratos"))->click();
    QCoreApplication::processEvents();
    QCOMPARE(tilesDaPagina(catalogo(*w)->widget(1)).size(), 5);
    PainelTeste::capturar(janela, prefixo + "artigos");
}

void TesteComandaWidget::painelCabeNoEcra_data()
{
    casosDeEcra();
}

// The order panel is 300 px wide on a small screen: its buttons and total
// stay inside the window with their texts whole, each button as wide as its
// text asks, and a long item name is shortened with "…" instead of being cut.
void TesteComandaWidget::painelCabeNoEcra()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    const QString longo = "Bacalhau à Brás com salada de alface, tomate e azeitonas";
    s.guardarConta(QString(R"([{"artigo_id":4,"designacao":"%1","preco_unit":12.5,"quantidade":2}])").arg(longo));
    QWidget janela;
    auto *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCoreApplication::processEvents();

    // The same climb as painelDaComanda: up to the scroll area, then its parent.
    QWidget *painel = lista(*w)->parentWidget();
    while (!qobject_cast<QScrollArea *>(painel))
        painel = painel->parentWidget();
    painel = painel->parentWidget();
    // 300 px below 1100 px of width, 380 px above.
    QCOMPARE(painel->width(), tamanho.width() < 1100 ? 300 : 380);
    // Each text whole inside the button's frame.
    for (const QString &texto : {t("comanda.pagar"), t("comanda.limpar"), "🖨  " + t("comanda.imp_conta_curto")}) {
        QPushButton *b = botao(*w, texto);
        QVERIFY(b);
        QVERIFY2(janela.rect().contains(QRect(b->mapTo(&janela, QPoint(0, 0)), b->size())), qPrintable(texto));
        // The text's width plus 2 px must fit the button.
        const int precisa = b->fontMetrics().horizontalAdvance(texto) + 2;
        QVERIFY2(precisa <= b->width(), qPrintable(QString("%1: %2 > %3").arg(texto).arg(precisa).arg(b->width())));
        // The action buttons stay 44 px high.
        QCOMPARE(b->height(), 44);
    }
    const auto labels = w->findChildren<QLabel *>();
    // The total is the first label starting with "€".
    auto total = std::find_if(labels.begin(), labels.end(), [](QLabel *l) { return l->text().startsWith("€"); });
    QVERIFY(total != labels.end());
    QVERIFY(janela.rect().contains(QRect((*total)->mapTo(&janela, QPoint(0, 0)), (*total)->size())));

    QListWidget *l = lista(*w);
    // The row's first label is the item name, shortened with "…".
    auto *nome = l->itemWidget(l->item(0))->findChildren<QLabel *>().constFirst();
    QVERIFY(l->viewport()->rect().contains(QRect(nome->mapTo(l->viewport(), QPoint(0, 0)), nome->size())));
    QVERIFY(nome->text().endsWith("…"));
    QVERIFY(longo.startsWith(nome->text().chopped(1)));
}

void TesteComandaWidget::contaIndisponivelNoEcra_data()
{
    casosDeEcra();
}

// A table whose account could not be opened, the disk full: in the order
// list's place the screen says so with the disk's whole sentence, inside
// the order panel, and its button to try again shows its text whole; the
// bill shows no amount. Once the disk has room, that button opens the
// account and the list comes back.
void TesteComandaWidget::contaIndisponivelNoEcra()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    QWidget janela;
    auto *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    {
        // The disk is full only while the table opens; after the block it has room again.
        DiscoAFalhar::Falha cheio(s.bd.pasta(), SQLITE_FULL);
        w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    }
    QCoreApplication::processEvents();
    QCOMPARE(s.guiao.quantos(), 1);
    auto *aviso = w->findChild<RotuloQuebrado *>("lblAvisoConta");
    auto *tentar = w->findChild<QPushButton *>("btnLerConta");
    QVERIFY(aviso && tentar);
    QVERIFY(aviso->isVisible() && tentar->isVisible() && !lista(*w)->isVisible());
    // The inline warning carries the same whole text as the box.
    QCOMPARE(aviso->textoInteiro(), s.guiao.ultimo().texto);
    QVERIFY2(aviso->textoInteiro().contains(s.bd.pasta()), qPrintable(aviso->textoInteiro()));
    // The wrapped text keeps every character of the whole.
    QCOMPARE(semQuebras(aviso->text()), semQuebras(aviso->textoInteiro())); // every line shown, none cut
    QWidget *painel = painelDaComanda(*w);
    QVERIFY(painel);
    const QRect noPainel(QPoint(0, 0), painel->size());
    for (QWidget *parte : {static_cast<QWidget *>(aviso), static_cast<QWidget *>(tentar)})
        QVERIFY2(noPainel.contains(QRect(parte->mapTo(painel, QPoint(0, 0)), parte->size())), parte->objectName().toUtf8());
    // The retry button's text fits its contents with 12 px to spare on each side.
    QVERIFY(tentar->fontMetrics().horizontalAdvance(tentar->text()) <= tentar->contentsRect().width() - 2 * 12);
    // The bill shows "—" instead of an amount.
    QCOMPARE(rotuloComTexto(*w, QStringLiteral("—")) != nullptr, true);
    PainelTeste::capturar(janela, QString("comanda_conta_indisponivel_%1x%2_%3").arg(tamanho.width()).arg(tamanho.height()).arg(lingua));

    // With room on the disk, the retry opens no box, brings the list back and stores the account.
    QTest::mouseClick(tentar, Qt::LeftButton);
    QCOMPARE(s.guiao.quantos(), 1);
    QVERIFY(!aviso->isVisible() && lista(*w)->isVisible());
    QCOMPARE(s.bd.contar("contas_abertas"), 1);
}

namespace {
// How far what a button draws inside its border (its text and its icon)
// stays from that border, the nearer side, on the middle rows where the
// border is straight; -1 when nothing is drawn.
int folgaDoTexto(QPushButton *botao)
{
    const QImage imagem = botao->grab().toImage();
    // Row 3 of the middle column is taken as the background.
    const QColor fundo = imagem.pixelColor(imagem.width() / 2, 3); // above the text, inside the border
    // A pixel counts as drawn when its channels differ from the background by more than 60 in all.
    const auto desenhado = [&](int x, int y) {
        const QColor c = imagem.pixelColor(x, y);
        return std::abs(c.red() - fundo.red()) + std::abs(c.green() - fundo.green())
                   + std::abs(c.blue() - fundo.blue()) > 60;
    };
    int folga = -1;
    // Ten rows at the top and at the bottom are skipped, where the rounded border curves.
    for (int y = 10; y < imagem.height() - 10; ++y) {
        // The border's pixels are passed on each side: esquerda ends on the first undrawn pixel.
        int esquerda = 0; // inside the left border
        while (esquerda < imagem.width() && desenhado(esquerda, y))
            ++esquerda;
        int direita = imagem.width() - 1; // inside the right border
        while (direita > esquerda && desenhado(direita, y))
            --direita;
        int primeiro = esquerda;
        while (primeiro <= direita && !desenhado(primeiro, y))
            ++primeiro;
        if (primeiro > direita)
            continue; // nothing drawn on this row
        int ultimo = direita;
        while (!desenhado(ultimo, y))
            --ultimo;
        // The nearer side's gap on this row: with the border ending at x = 1 and text starting at
        // x = 9, esquerda is 2 and the gap is 7.
        const int daLinha = std::min(primeiro - esquerda, direita - ultimo);
        folga = folga < 0 ? daLinha : std::min(folga, daLinha);
    }
    return folga;
}

// Every shown button of `raiz` that has a text, but those of `fora`: the
// texts reached go into `vistos`, one line per text nearer its border
// than 5 px into the result.
QStringList textosJuntoDaBorda(QWidget &raiz, QSet<QString> &vistos, const QString &onde)
{
    QStringList juntos;
    for (QPushButton *botao : raiz.findChildren<QPushButton *>()) {
        // Hidden buttons and buttons without text are skipped.
        if (!botao->isVisible() || botao->text().isEmpty())
            continue;
        vistos.insert(botao->text());
        const int folga = folgaDoTexto(botao);
        // Closer than 5 px adds a line with the place, text, gap and width.
        if (folga < 5)
            juntos << QString("%1: \"%2\" %3 px from its border, %4 px wide").arg(onde, botao->text()).arg(folga).arg(botao->width());
    }
    return juntos;
}
} // namespace

void TesteComandaWidget::textosLongeDaBorda_data()
{
    casosDeEcra();
}

// The order screen's and the table map's buttons, as drawn: "💳  Betalen"
// and "🖨  Imp.Conta" came 0 to 1 px from their border on a small screen.
// In every state of the screens (the families, a family's items, the
// account or the catalogue not read) every button's text and icon keep at
// least 5 px clear of its border; the sweep reaches every button.
void TesteComandaWidget::textosLongeDaBorda()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    s.guardarConta(R"([{"artigo_id":2,"designacao":"Água","preco_unit":1.2,"quantidade":2}])");
    QSet<QString> vistos;
    QStringList juntos;
    {
        QWidget janela;
        janela.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&janela);
        layout->setContentsMargins(0, 0, 0, 0);
        // The table map first, in a window of its own that is gone when the block ends.
        layout->addWidget(new MesasWidget(s.bd.db(), &janela));
        janela.resize(tamanho);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        for (auto *tile : janela.findChildren<QPushButton *>("tileMesa"))
            tile->hide(); // a table's tile shows its stored name, shortened as it must
        juntos << textosJuntoDaBorda(janela, vistos, "table map");
    }
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCoreApplication::processEvents();
    juntos << textosJuntoDaBorda(janela, vistos, "families");
    botaoDoTile(tileComTexto(catalogo(*w)->widget(0), "Pratos"))->click();
    QCoreApplication::processEvents();
    juntos << textosJuntoDaBorda(janela, vistos, "items");
    {
        SondaSqlite sonda(s.bd.sql());
        // The catalogue's item names are refused, so the catalogue cannot be read.
        sonda.negarLeitura("artigos", "designacao");
        w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
        QCoreApplication::processEvents();
        juntos << textosJuntoDaBorda(janela, vistos, "catalogue not read");
    }
    // With the stored account deleted, the next opening must create one, and the full disk refuses
    // it.
    s.bd.exec("DELETE FROM contas_abertas");
    {
        DiscoAFalhar::Falha cheio(s.bd.pasta(), SQLITE_FULL);
        w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    }
    QCoreApplication::processEvents();
    juntos << textosJuntoDaBorda(janela, vistos, "account not opened");
    QVERIFY2(juntos.isEmpty(), qPrintable(juntos.join('\n')));

    QSet<QString> esperados;
    for (const char *chave : {"nav.balcao", "nav.caixa", "nav.gestao", "nav.mesas", "mesas.atualizar", "comanda.voltar",
                              "comanda.btn_comentario", "comanda.limpar", "comanda.pagar", "familias.voltar",
                              "comanda.catalogo_ler_de_novo", "comanda.conta_ler_de_novo"})
        esperados.insert(t(chave));
    esperados.insert("🖨  " + t("comanda.imp_conta_curto"));
    // The buttons seen must be exactly these, so no state was left unchecked.
    QCOMPARE(vistos, esperados);
}

void TesteComandaWidget::nomeDaMesaLongo_data()
{
    casosDeEcra();
}

// A table named after a long zone, with many lines: the info card shows its
// name whole or ending in "…" inside the label, the order panel keeps its
// width, and the operator, the total and Pay stay on screen, whole, with
// every line's amount inside the panel's width.
void TesteComandaWidget::nomeDaMesaLongo()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    const QString mesa = "Esplanada com vista para o mar e jardim 1";
    s.bd.exec("UPDATE mesas SET nome = ? WHERE id = 7", {mesa});
    // Long names and large quantities, 120, 999 and 105.25, that make wide amounts.
    QStringList linhas{R"({"artigo_id":4,"designacao":"Bife da vazia grelhado com batata frita e ovo","preco_unit":12.5,"quantidade":120})",
                       R"({"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":999})",
                       R"({"artigo_id":3,"designacao":"Queijo da Serra amanteigado","preco_unit":12.5,"quantidade":105.25})"};
    // Twelve more lines: with the touch below, 16 rows in all.
    for (int i = 1; i <= 12; ++i)
        linhas << QString(R"({"artigo_id":%1,"designacao":"Prato do dia número %1 com acompanhamento","preco_unit":9.5,"quantidade":%2})")
                      .arg(100 + i).arg(100 + i);
    s.guardarConta("[" + linhas.join(',') + "]");
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, mesa, OPERADOR, "Ana");
    aplicar(s, *w, "+2");
    QCoreApplication::processEvents();
    PainelTeste::capturar(janela, "comanda_mesa_longa_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));

    QWidget *painel = painelDaComanda(*w);
    QVERIFY(painel);
    QVERIFY2(painel->width() >= 300 && painel->width() <= 380, qPrintable(QString::number(painel->width())));
    // The part of the panel inside the window; equal width means the panel is not cut.
    const QRect visivel = naJanela(painel, janela).intersected(janela.rect());
    QCOMPARE(visivel.width(), painel->width());

    auto *nome = w->findChild<QLabel *>("lblMesaInfo");
    QVERIFY(nome);
    // The name is shortened, the "▼" that opens the table's accounts stays.
    QVERIFY2(nome->text().endsWith("  ▼") && inteiroOuEncurtado(nome->text().chopped(3), mesa),
             qPrintable(nome->text()));
    QVERIFY2(cabe(nome), qPrintable(nome->text()));
    QVERIFY(visivel.contains(naJanela(nome, janela)));

    // Pay, the total's caption, the amount and the operator must all show inside the panel.
    QList<QWidget *> devemVerSe{botao(*w, t("comanda.pagar")), rotuloComTexto(*w, t("comanda.total")),
                                rotuloComTexto(*w, "€" + QString::number(w->calcularTotal(), 'f', 2)),
                                rotuloComTexto(*w, "Ana")};
    for (QWidget *x : std::as_const(devemVerSe)) {
        QVERIFY(x);
        QVERIFY2(visivel.contains(naJanela(x, janela)), qPrintable(x->property("text").toString()));
    }
    // The list scrolls its rows up and down, never sideways.
    QListWidget *l = lista(*w);
    QCOMPARE(l->count(), 16);
    for (int i = 0; i < l->count(); ++i) {
        // Each row's amount stays inside the panel's width.
        auto *valor = l->itemWidget(l->item(i))->findChild<QLabel *>("linhaValor");
        QVERIFY(valor);
        const QRect r = naJanela(valor, janela);
        QVERIFY2(r.left() >= visivel.left() && r.right() <= visivel.right(), qPrintable(valor->text()));
    }
    // Any text of the panel reported as cut fails the test, with the list as the message.
    const QStringList cortados = textosCortados(painel, "order panel");
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));

    // An operator's name of the longest length a user may have shares the
    // line with the table's name: each ends in "…" inside its half.
    const QString operadorLongo = QString("Maria da Conceição ").repeated(5).left(80);
    w->carregarMesa(MESA, mesa, OPERADOR, operadorLongo);
    QCoreApplication::processEvents();
    auto *operador = w->findChild<QLabel *>("lblOperadorInfo");
    QVERIFY(operador);
    // The long operator does not widen the panel.
    QCOMPARE(painelDaComanda(*w)->width(), painel->width());
    QVERIFY2(inteiroOuEncurtado(operador->text(), operadorLongo) && operador->text() != operadorLongo,
             qPrintable(operador->text()));
    QVERIFY2(cabe(operador) && cabe(nome), qPrintable(operador->text() + " | " + nome->text()));
    QVERIFY(visivel.contains(naJanela(operador, janela)));
    // Halves apart from the gap between them.
    QVERIFY2(nome->width() + 8 >= operador->width(), qPrintable(QString("%1 < %2").arg(nome->width()).arg(operador->width())));
}

void TesteComandaWidget::linhaPendenteEncurtada_data()
{
    casosDeEcra();
}

// Once one line's quantity is changed the other lines are pending and
// highlighted: a long description, now drawn 12 px in weight 600, ends in
// "…" and fits its label when measured in that font.
void TesteComandaWidget::linhaPendenteEncurtada()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    const QStringList nomes{"Arroz de marisco para duas pessoas com gambas e amêijoas",
                            "Bacalhau à Brás com salada de alface, tomate e azeitonas"};
    s.bd.exec("UPDATE artigos SET designacao = ? WHERE id = 2", {nomes.at(0)});
    s.bd.exec("UPDATE artigos SET designacao = ? WHERE id = 4", {nomes.at(1)});
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Events are processed after each touch, so each row is laid out as it comes.
    for (const char *acao : {"+1", "+2", "+4"}) {
        aplicar(s, *w, acao);
        QCoreApplication::processEvents();
    }
    aplicar(s, *w, "q0=2");
    QCoreApplication::processEvents();
    PainelTeste::capturar(janela, "comanda_pendentes_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));

    QListWidget *l = lista(*w);
    QCOMPARE(l->count(), 3);
    int destacadas = 0;
    for (int i = 0; i < l->count(); ++i) {
        QWidget *row = l->itemWidget(l->item(i));
        if (!row->styleSheet().contains("#2563eb"))
            continue;
        auto *nome = row->findChild<QLabel *>("linhaNome");
        QVERIFY(nome);
        const QFont fonte = nome->font();
        // Highlighted names are drawn 12 px in DemiBold, weight 600.
        QCOMPARE(fonte.pixelSize(), 12);
        QCOMPARE(fonte.weight(), QFont::DemiBold);
        // The highlighted rows come in list order: Água's name, then Bife's.
        const QString inteiro = nomes.at(destacadas++);
        QVERIFY2(nome->text().endsWith("…") && inteiroOuEncurtado(nome->text(), inteiro), qPrintable(nome->text()));
        const int precisa = QFontMetrics(fonte).horizontalAdvance(nome->text());
        QVERIFY2(precisa <= nome->contentsRect().width(),
                 qPrintable(QString("%1: %2 > %3").arg(nome->text()).arg(precisa).arg(nome->contentsRect().width())));
    }
    QCOMPARE(destacadas, 2);
}

void TesteComandaWidget::medidasSobOEstiloDaJanela_data()
{
    QTest::addColumn<QSize>("tamanho");
    // The screen's room under the main window's 52 px header.
    QTest::newRow("1024x768") << QSize(1024, 716);
    QTest::newRow("1920x1080") << QSize(1920, 1028);
}

// The heights the screen fixes hold under the window's 48 px buttons.
void TesteComandaWidget::medidasSobOEstiloDaJanela()
{
    QFETCH(QSize, tamanho);
    Sala s;
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Opens the Bebidas items page directly.
    w->mostrarArtigos(1, "Bebidas");
    QCoreApplication::processEvents();

    QPushButton *voltar = botao(*w, t("comanda.voltar"));
    // The back bar is 56 px high and its button 100 px wide.
    QCOMPARE(voltar->parentWidget()->height(), 56);
    QCOMPARE(voltar->width(), 100);
    QVERIFY2(voltar->height() >= 34, qPrintable(QString::number(voltar->height())));
    QPushButton *familias = botao(*w, t("familias.voltar"));
    QCOMPARE(familias->width(), 110);
    QVERIFY2(familias->height() >= 32, qPrintable(QString::number(familias->height())));

    QWidget *barra = botao(*w, t("nav.gestao"))->parentWidget();
    // The bottom bar is 52 px high, with its 38 px buttons inside it.
    QCOMPARE(barra->height(), 52);
    for (const char *chave : {"nav.gestao", "nav.mesas", "comanda.btn_comentario"}) {
        QPushButton *b = botao(*w, t(chave));
        QCOMPARE(b->parentWidget(), barra);
        QCOMPARE(b->height(), 38);
        QVERIFY(barra->rect().contains(b->geometry()));
    }
    for (const QString &texto : {t("comanda.pagar"), t("comanda.limpar"), "🖨  " + t("comanda.imp_conta_curto")})
        QCOMPARE(botao(*w, texto)->height(), 44);
}

void TesteComandaWidget::nomesDasFamiliasInteiros_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("encolhe");
    // The screen's room under the main window's 52 px header.
    const QSize pequeno(1024, 716), grande(1920, 1028);
    // A word too long for a small screen's column shrinks the font there, but not on a large
    // screen.
    QTest::newRow("uma palavra longa, 1024") << pequeno << "Refrigerantes" << true;
    QTest::newRow("uma palavra longa, 1920") << grande << "Refrigerantes" << false;
    // Short words wrap at the normal size.
    QTest::newRow("palavras curtas, 1024") << pequeno << "Vinhos do Porto e da Madeira" << false;
    QTest::newRow("palavras curtas, 1920") << grande << "Vinhos do Porto e da Madeira" << false;
    QTest::newRow("uma longa entre curtas, 1024") << pequeno << "Refrigerantes e sumos" << true;
    QTest::newRow("uma longa entre curtas, 1920") << grande << "Refrigerantes e sumos" << false;
    // As wide as the label to the whole pixel, a fraction wider as the lines are laid out.
    QTest::newRow("uma palavra no limite, 1024") << pequeno << "Caldeiradas" << true;
}

// A family's name shows every word whole inside its tile, the six columns
// staying equal, also when the page scrolls and its bar takes room: 13 px
// bold when its words fit the column, a font just small enough otherwise.
void TesteComandaWidget::nomesDasFamiliasInteiros()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, nome);
    QFETCH(bool, encolhe);
    Sala s;
    s.bd.exec("DELETE FROM artigos");
    s.bd.exec("DELETE FROM familias");
    // 24 families in six columns make four rows, enough to scroll on the small screen.
    for (int f = 1; f <= 24; ++f) {
        s.bd.exec("INSERT INTO familias (id, nome) VALUES (?, ?)", {f, f == 2 ? nome : QString("F%1").arg(f)});
        s.bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES ('A', 1, ?)", {f});
    }
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    QCoreApplication::processEvents();
    QWidget *pagina = catalogo(*w)->widget(0);
    if (tamanho.width() < 1100)
        QVERIFY(pagina->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());

    const QList<QWidget *> tiles = tilesDaPagina(pagina);
    // The columns stay equal within 1 px.
    for (QWidget *tile : tiles)
        QVERIFY2(qAbs(tile->width() - tiles.constFirst()->width()) <= 1,
                 qPrintable(QString("%1 px, first %2 px").arg(tile->width()).arg(tiles.constFirst()->width())));
    QWidget *tile = tileComTexto(pagina, nome);
    QVERIFY(tile);
    QLabel *rotulo = nullptr;
    for (QLabel *l : tile->findChildren<QLabel *>()) {
        if (l->text() == nome)
            rotulo = l;
    }
    QVERIFY(rotulo);
    QVERIFY(rotulo->font().bold());
    const int largura = rotulo->contentsRect().width();
    // The widest word, measured in fractional pixels.
    auto maiorPalavra = [&nome](const QFont &fonte) {
        qreal maior = 0;
        for (const QString &palavra : nome.split(' '))
            maior = qMax(maior, QFontMetricsF(fonte).horizontalAdvance(palavra));
        return maior;
    };
    const int px = rotulo->font().pixelSize();
    // Split on whitespace the label gives back the words: lines break only between words.
    QCOMPARE(rotulo->text().split(QRegularExpression("\\s+")), nome.split(' ')); // every word whole on its line
    QVERIFY2(maiorPalavra(rotulo->font()) <= largura,
             qPrintable(QString("%1 px font: %2 > %3").arg(px).arg(maiorPalavra(rotulo->font())).arg(largura)));
    if (encolhe) {
        // A shrunk font is between 10 and 12 px, and one pixel more would no longer fit the widest
        // word.
        QVERIFY2(px < 13 && px >= 10, qPrintable(QString::number(px)));
        QFont maior = rotulo->font();
        maior.setPixelSize(px + 1);
        QVERIFY2(maiorPalavra(maior) > largura, "smaller than it needs to be");
    } else {
        QCOMPARE(px, 13);
    }
    // Every line it wraps to is inside the label, and the label inside the tile.
    QVERIFY(rotulo->height() >= rotulo->heightForWidth(rotulo->width()));
    QVERIFY(tile->rect().contains(QRect(rotulo->mapTo(tile, QPoint(0, 0)), rotulo->size())));
}

void TesteComandaWidget::balcaoComONomeDado_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::newRow("pt") << "pt";
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// The counter is shown with the name it is given, whatever the language.
void TesteComandaWidget::balcaoComONomeDado()
{
    QFETCH(QString, lingua);
    Sala s;
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const VoltaAoPortugues voltaAoPortugues{s.bd.db()};
    ComandaWidget w(s.bd.db());
    w.carregarMesa(0, "Balcão", OPERADOR, "Ana");
    QStringList textos;
    for (QLabel *l : w.findChildren<QLabel *>())
        textos << l->text();
    // The counter's caption keeps the given name in every language.
    QVERIFY2(textos.contains("🍽  Balcão"), qPrintable(textos.join('|')));
    QCOMPARE(w.findChild<QLabel *>("lblMesaInfo")->text(), QString("Balcão  ▼"));
}

// A row of the order list as it is laid out: the description and the unit
// price on the first line, the quantity and the amount on the second, the
// comments below, each in its own size and colour.
void TesteComandaWidget::linhaComoEDisposta()
{
    Sala s;
    s.guardarConta(R"([{"artigo_id":1,"designacao":"Café","preco_unit":0.8,"quantidade":2},
                       {"artigo_id":3,"designacao":"Queijo","preco_unit":12.5,"quantidade":1.25},
                       {"artigo_id":2,"designacao":"Água","preco_unit":1.2,"quantidade":100,"comentarios":["Sem gelo"]}])");
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), QSize(1024, 716));
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    // Three stored rows and a pending fourth.
    aplicar(s, *w, "+1"); // a pending row, highlighted
    QCoreApplication::processEvents();
    QListWidget *l = lista(*w);
    QCOMPARE(l->count(), 4);

    struct Esperado {
        QString texto;
        int tamanho;
        int peso;
        QString cor;
    };
    auto confere = [](QLabel *label, const Esperado &e) {
        QCOMPARE(label->text(), e.texto);
        QCOMPARE(label->font().pixelSize(), e.tamanho);
        QCOMPARE(label->font().weight(), QFont::Weight(e.peso));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(e.cor));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
    };
    const QString un = t("comanda.unidade_generica");
    // Queijo: 1.25 × 12.50 = 15.625, shown as "15.63 €"; only the pending row's name is DemiBold
    // and light blue.
    const QList<QList<Esperado>> linhas{
        {{"Café", 12, QFont::Normal, "#f9fafb"}, {"0.80/" + un, 10, QFont::Normal, "#6b7280"}, {"2", 14, QFont::Bold, "#f9fafb"},
         {"1.60 €", 12, QFont::Bold, "#f59e0b"}},
        {{"Queijo", 12, QFont::Normal, "#f9fafb"}, {"12.50/kg", 10, QFont::Normal, "#6b7280"}, {"1,250", 14, QFont::Bold, "#f9fafb"},
         {"15.63 €", 12, QFont::Bold, "#f59e0b"}},
        {{"Água", 12, QFont::Normal, "#f9fafb"}, {"1.20/" + un, 10, QFont::Normal, "#6b7280"}, {"100", 14, QFont::Bold, "#f9fafb"},
         {"120.00 €", 12, QFont::Bold, "#f59e0b"}, {"💬 Sem gelo", 10, QFont::Normal, "#9ca3af"}},
        {{"Café", 12, QFont::DemiBold, "#93c5fd"}, {"0.80/" + un, 10, QFont::Normal, "#6b7280"}, {"1", 14, QFont::Bold, "#f9fafb"},
         {"0.80 €", 12, QFont::Bold, "#f59e0b"}}};
    for (int i = 0; i < linhas.size(); ++i) {
        QWidget *row = l->itemWidget(l->item(i));
        // Row margins of 6, 1, 6, 4 and a spacing of 2.
        QCOMPARE(row->layout()->contentsMargins(), QMargins(6, 1, 6, 4));
        QCOMPARE(row->layout()->spacing(), 2);
        const QList<QLabel *> labels = row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), linhas.at(i).size());
        for (int j = 0; j < labels.size(); ++j)
            confere(labels.at(j), linhas.at(i).at(j));
        // The description and the unit price share the first line, the
        // quantity and the amount the second.
        QCOMPARE(labels.at(1)->geometry().center().y(), labels.at(0)->geometry().center().y());
        QVERIFY(labels.at(2)->y() > labels.at(0)->y());
        QCOMPARE(labels.at(3)->geometry().center().y(), labels.at(2)->geometry().center().y());
        QVERIFY(row->rect().contains(labels.last()->geometry()));
    }
    // The quantity label is as wide as its text: 20 px for "2", 48 px for "1,250".
    QCOMPARE(l->itemWidget(l->item(0))->findChild<QLabel *>("linhaQuantidade")->width(), 20);
    QCOMPARE(l->itemWidget(l->item(1))->findChild<QLabel *>("linhaQuantidade")->width(), 48);
    QVERIFY(l->itemWidget(l->item(2))->findChild<QLabel *>("linhaComentarios")->font().italic());
}

// The kitchen comments of a line in their own modal dialog: a scroll area of
// check boxes in catalogue order, Save and Cancel in a button box; every box
// can be seen on the dark dialog, ticked or not.
void TesteComandaWidget::comentariosNumDialogoProprio()
{
    Sala s;
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), QSize(1024, 716));
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    aplicar(s, *w, "+1");
    aplicar(s, *w, "c0=Sem gelo");
    QString classe, titulo, estilo, estiloGuardar;
    QMargins margens;
    int espaco = 0, larguraMinima = 0, alturaArea = 0;
    QStringList caixas, botoes;
    QList<int> contrastes;
    // Everything is read inside the action, while the dialog still exists.
    s.guiao.seguinte([&](QDialog &d) {
        classe = d.metaObject()->className();
        titulo = d.windowTitle();
        estilo = d.styleSheet();
        larguraMinima = d.minimumWidth();
        margens = d.layout()->contentsMargins();
        espaco = d.layout()->spacing();
        alturaArea = d.findChild<QScrollArea *>()->maximumHeight();
        for (QAbstractButton *b : d.findChild<QDialogButtonBox *>()->buttons())
            botoes << b->text();
        estiloGuardar = d.findChild<QDialogButtonBox *>()->buttons().value(0)->styleSheet();
        d.show();
        if (QTest::qWaitForWindowExposed(&d))
            QCoreApplication::processEvents();
        const QImage imagem = d.grab().toImage();
        // The dialog's dark background, the reference for contrast.
        const QColor fundo("#111827");
        for (QCheckBox *caixa : d.findChildren<QCheckBox *>()) {
            caixas << caixa->text() + (caixa->isChecked() ? "*" : "");
            QStyleOptionButton opcao;
            opcao.initFrom(caixa);
            const QRect indicador = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, caixa)
                                        .translated(caixa->mapTo(&d, QPoint(0, 0)));
            int contraste = 0;
            // The largest lightness difference along the middle row of the indicator.
            for (int x = indicador.left(); x <= indicador.right(); ++x)
                contraste = qMax(contraste, qAbs(imagem.pixelColor(x, indicador.center().y()).lightness() - fundo.lightness()));
            contrastes << contraste;
            if (caixa->text() == "Sem sal")
                caixa->setChecked(true);
        }
        // The first button is Save.
        d.findChild<QDialogButtonBox *>()->buttons().value(0)->click();
        return d.result();
    });
    w->dialogoComentariosLinha(0);

    QCOMPARE(classe, QString("QDialog"));
    QCOMPARE(titulo, t("comanda.comentarios_titulo"));
    QVERIFY2(estilo.contains("QDialog { background: #111827; }"), qPrintable(estilo));
    QCOMPARE(larguraMinima, 320);
    QCOMPARE(margens, QMargins(20, 20, 20, 16));
    QCOMPARE(espaco, 10);
    QCOMPARE(alturaArea, 280);
    QCOMPARE(botoes, (QStringList{t("comum.guardar"), t("comum.cancelar")}));
    QCOMPARE(estiloGuardar, QString("background: #16a34a; border: none; color: white; font-weight: bold; "
                                    "border-radius: 6px; font-size: 13px; padding: 6px 16px; min-width: 70px;"));
    QCOMPARE(caixas, (QStringList{"Bem passado", "Sem gelo*", "Sem sal"}));
    for (int contraste : contrastes)
        QVERIFY2(contraste > 60, qPrintable(QString::number(contraste)));
    // Sem gelo stays ticked and Sem sal is added, in catalogue order.
    QCOMPARE(s.guardado(), QString("1x1@0.8{Sem gelo,Sem sal}"));
}

void TesteComandaWidget::comentarioLongoInteiro_data()
{
    QTest::addColumn<bool>("espacos");
    QTest::addColumn<bool>("guardado");
    QTest::addColumn<QSize>("tamanho");
    // Two text kinds × stored or chosen × two sizes: eight rows.
    for (const bool espacos : {true, false})
        for (const bool guardado : {false, true})
            for (const QSize &tamanho : {QSize(1024, 716), QSize(1920, 1028)})
                QTest::addRow("%s, %s, %dx%d", espacos ? "words" : "unbroken",
                              guardado ? "stored, loaded before shown" : "chosen", tamanho.width(), tamanho.height())
                    << espacos << guardado << tamanho;
}

// A long comment from the central store wraps, inside a word too: its check
// box keeps to the dialog's width with every line in it, and the order's row
// grows to show the whole comment with the next one, also when the account
// that holds it is loaded before the screen is first shown.
void TesteComandaWidget::comentarioLongoInteiro()
{
    QFETCH(bool, espacos);
    QFETCH(bool, guardado);
    QFETCH(QSize, tamanho);
    Sala s;
    // A 150-character comment, with or without spaces.
    const QString longo = LarguraEcra::textoLongo(150, espacos);
    s.bd.exec("INSERT INTO comentarios (descricao) VALUES (?)", {longo});
    if (guardado) {
        s.guardarConta(QJsonDocument(QJsonArray{QJsonObject{
            {"artigo_id", 1}, {"designacao", "Café"}, {"preco_unit", 0.8}, {"quantidade", 1},
            {"comentarios", QJsonArray{longo, "Sem sal"}}}}).toJson(QJsonDocument::Compact));
    }
    QWidget janela;
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *w = new ComandaWidget(s.bd.db(), &janela);
    layout->addWidget(w);
    janela.resize(tamanho);
    // In the stored case the account is loaded before the window is first shown.
    if (guardado)
        w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QStringList problemas;
    if (!guardado) {
        w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
        aplicar(s, *w, "+1");
        s.guiao.seguinte([&](QDialog &d) {
            d.show();
            if (QTest::qWaitForWindowExposed(&d))
                QCoreApplication::processEvents();
            QCheckBox *caixaLonga = nullptr;
            for (QCheckBox *caixa : d.findChildren<QCheckBox *>()) {
                // The box is matched with line breaks ignored, since its text is wrapped.
                if (semQuebras(caixa->text()) == semQuebras(longo))
                    caixaLonga = caixa;
                caixa->setChecked(caixa == caixaLonga || caixa->text() == "Sem sal");
            }
            if (!caixaLonga) {
                problemas << "no box for the long comment";
                return int(QDialog::Rejected);
            }
            QStyleOptionButton opcao;
            opcao.initFrom(caixaLonga);
            // The width of the box's text area.
            const int espaco =
                caixaLonga->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, caixaLonga).width();
            // The wrap puts line breaks into the box's text, so each line is measured on its own.
            const QStringList linhas = caixaLonga->text().split('\n');
            if (linhas.size() < 2)
                problemas << "not wrapped: " + caixaLonga->text();
            for (const QString &linha : linhas)
                if (caixaLonga->fontMetrics().horizontalAdvance(linha) > espaco)
                    problemas << QString("'%1' wider than %2 px").arg(linha).arg(espaco);
            auto *area = d.findChild<QScrollArea *>();
            // The comments area must not scroll sideways.
            if (area->horizontalScrollBar()->maximum() > 0 || caixaLonga->width() > area->viewport()->width())
                problemas << "the comments scroll sideways";
            d.findChild<QDialogButtonBox *>()->buttons().value(0)->click();
            return d.result();
        });
        w->dialogoComentariosLinha(0);
    }
    QCoreApplication::processEvents();
    QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join('\n')));
    // The long comment is stored whole, before Sem sal.
    QCOMPARE(s.guardado(), "1x1@0.8{" + longo + ",Sem sal}");

    QListWidget *l = lista(*w);
    QWidget *row = l->itemWidget(l->item(0));
    auto *comentarios = row->findChild<QLabel *>("linhaComentarios");
    QVERIFY(comentarios);
    QCOMPARE(semQuebras(comentarios->text()), semQuebras("💬 " + longo + ", Sem sal"));
    QVERIFY(comentarios->height() >= comentarios->heightForWidth(comentarios->width()));
    QVERIFY(row->rect().contains(comentarios->geometry()));
    // The item is taller than its row, leaving room for its border.
    QVERIFY(l->visualItemRect(l->item(0)).height() > row->height()); // and the item's border below
}

// A comment with "&" reads as written in its box, with no letter of it
// taken as a shortcut, and is saved as stored.
void TesteComandaWidget::comentarioComEComercial()
{
    Sala s;
    s.bd.exec("INSERT INTO comentarios (descricao) VALUES ('Sal & pimenta')");
    QWidget janela;
    ComandaWidget *w = comandaNaJanela(janela, s.bd.db(), QSize(1024, 716));
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    w->carregarMesa(MESA, "Mesa 7", OPERADOR, "Ana");
    aplicar(s, *w, "+1");
    QStringList atalhos;
    bool achada = false;
    s.guiao.seguinte([&](QDialog &d) {
        d.show();
        if (QTest::qWaitForWindowExposed(&d))
            QCoreApplication::processEvents();
        // A box whose letter was taken as a shortcut would have one.
        for (QCheckBox *caixa : d.findChildren<QCheckBox *>()) {
            if (!caixa->shortcut().isEmpty())
                atalhos << caixa->text();
            // Any doubled "&&" in the box text is read back as one "&".
            if (QString(caixa->text()).replace("&&", "&") == "Sal & pimenta") {
                achada = true;
                caixa->setChecked(true);
            }
        }
        d.findChild<QDialogButtonBox *>()->buttons().value(0)->click();
        return d.result();
    });
    w->dialogoComentariosLinha(0);

    QVERIFY(achada);
    QVERIFY2(atalhos.isEmpty(), qPrintable(atalhos.join(", ")));
    // Saved with the single "&", as stored.
    QCOMPARE(s.guardado(), QString("1x1@0.8{Sal & pimenta}"));
}

QTEST_MAIN(TesteComandaWidget)
#include "tst_ComandaWidget.moc"
