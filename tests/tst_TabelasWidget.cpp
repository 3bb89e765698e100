/*
 * Drives the catalogue window (TabelasWidget) the way an operator would, using Qt Test on a real
 * store file. Each slot builds a fresh BdTeste store and seeds it with prepararLoja, optionally
 * with dadosLongos as well. It then builds the window, sets an operator's rights, clicks its
 * buttons and reads back both the widgets and the rows in the store. Every modal editor or message
 * box must be answered by a GuiaoDialogos script queued with seguinte or clicar before the click
 * that opens it; the test reads what was shown afterwards through ultimo, quantos and registos.
 * The layout slots show the window at fixed sizes and languages and measure columns, pixels and
 * clipped texts.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "RodaTeste.h"
#include "ServidorCentralTeste.h"
#include "TabelasWidget.h"
#include "TextosInteiros.h"
#include "WebSyncClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QJsonObject>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>

// The catalogue window driven as an operator would, on a real store file.
class TesteTabelasWidget : public QObject
{
    Q_OBJECT
private slots:
    void precoNaMoedaDoModulo_data();
    void precoNaMoedaDoModulo();
    void papelPorExtenso_data();
    void papelPorExtenso();
    void mostrarReleListas();
    void abaUtilizadoresEscondidaAoConstruir();
    void visibilidadePorOperador_data();
    void visibilidadePorOperador();

    void pesquisa_data();
    void pesquisa();
    void filtroDeFamiliaSobreviveARecargas();
    void colunasDosArtigos();
    void semPermissaoNadaMuda();
    void semBaseDeDadosRecusaSemCair();
    void eliminarArtigoPerguntaComNaoPorOmissao();
    void editorPropoeCodigoEGravaNovo();
    void rotulosDeIvaDoModulo();
    void unidadesPorExtenso();
    void numeroLido_data();
    void numeroLido();
    void editarMantemStockEUnidadeDesconhecidaViraUn();
    void seccaoInativaSoQuandoEaDoArtigo();
    void descricaoVaziaMostraErroDoArmazem();
    void imagemSemClienteOuCanceladaNaoMuda();
    void imagemEnviadaOuGuardadaLocalmente_data();
    void imagemEnviadaOuGuardadaLocalmente();

    void familiasCoresEContagens();
    void editorDeFamiliaCor();
    void eliminarFamiliaDeixaArtigos();

    void comentariosVazioEAcoesInertes();
    void listasVaziasFicamVazias_data();
    void listasVaziasFicamVazias();
    void comentarioAparadoERecarregaTudo();
    void comentarioSoEspacosRecusado();

    void utilizadoresSemDigitosDoPin();
    void editorDeUtilizadorNuncaMostraPin();
    void pinJaUsadoRecusado();
    void papelEIdiomaForaDasListas();
    void superUserSoPorSuperUser();
    void gestorNaoMexeEmSuperUser_data();
    void gestorNaoMexeEmSuperUser();
    void operadorComCaixaAbertaNaoSeElimina();

    void eliminarLinhaQueJaNaoExiste_data();
    void eliminarLinhaQueJaNaoExiste();
    void gravarLinhaQueJaNaoExiste_data();
    void gravarLinhaQueJaNaoExiste();
    void falhaVerdadeiraMantemOTexto_data();
    void falhaVerdadeiraMantemOTexto();
    void editoresModaisSobreAJanela_data();
    void editoresModaisSobreAJanela();
    void estilosDaJanela();
    void caixasPorMarcarVeemSe_data();
    void caixasPorMarcarVeemSe();
    void rodaSoMudaListaComFoco_data();
    void rodaSoMudaListaComFoco();
    void colunaPrincipalLegivel_data();
    void colunaPrincipalLegivel();
    void colunasAoLadoDoNome_data();
    void colunasAoLadoDoNome();
    void filtroMostraFamiliasInteiras();
    void filtroEscolhidoAcabaEmReticencias_data();
    void filtroEscolhidoAcabaEmReticencias();

    void editoresComTextosInteiros_data();
    void editoresComTextosInteiros();
    void retraduzParaOIdiomaDoOperador();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// Operator ids match the id column of the four utilizadores rows that prepararLoja inserts.
// Ninguem is 0 and matches no row, so it stands for a session with nobody logged in. The
// visibilidadePorOperador row for it expects nothing editable and the users tab hidden.
enum Operador { Ninguem = 0, Sofia = 1, Gustavo = 2, Carla = 3, Rui = 4 };

// Sofia super user, Gustavo manager, Carla a cashier whose role may not edit
// the catalogue, Rui a waiter. Two families, four items.
void prepararLoja(BdTeste &bd, const QString &modulo = QStringLiteral("PT"))
{
    // The fiscal module is written to config before AppFiscal and I18n are initialised, so both
    // read it from this store. The slots that pass a module call AppFiscal::init(nullptr) before
    // they end, so the next slot does not start with that module.
    bd.db()->configSet(QStringLiteral("fiscal_modulo"), modulo);
    AppFiscal::init(bd.db());
    I18n::init(bd.db());
    // The users table is emptied and refilled so that ids 1 to 4 are fixed. The Operador enum and
    // every lookup by name rely on this.
    bd.exec("DELETE FROM utilizadores");
    // Ids 1 to 3 have four-digit PINs and id 4 has an empty PIN. Only id 2 has gestor_pos set,
    // only id 1 has super_user set, and only id 4 has a language ('en').
    // utilizadoresSemDigitosDoPin, pinJaUsadoRecusado and retraduzParaOIdiomaDoOperador assert
    // against exactly these values.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, ativo, usa_pos, gestor_pos, super_user, papel, idioma) VALUES "
            "(1, 'Sofia', '1111', 1, 1, 0, 1, 'admin', NULL), (2, 'Gustavo', '2222', 1, 1, 1, 0, 'gerente', NULL), "
            "(3, 'Carla', '3333', 1, 1, 0, 0, 'caixa', NULL), (4, 'Rui', '', 1, 1, 0, 0, 'mesas', 'en')");
    // Only the 'caixa' role gets a row that forbids misc_editar_artigos. A role with no row, such
    // as 'mesas', is expected to keep the right, which is why operator 4 still sees the catalogue
    // buttons.
    bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'misc_editar_artigos', 0)");
    // The second family's cor_hex is not a colour code. familiasCoresEContagens expects it to be
    // shown as plain text with no background. editorDeFamiliaCor expects its swatch to fall back
    // to the default colour.
    bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, 'Bebidas', '#e07b00'), (2, 'Sobremesas', 'laranjinha')");
    // Item 3 is inactive, holds 4 in stock, uses the unit 'cx' (not in the editor's unit list) and
    // has VAT 13. Item 4 has no family. The numeric codes '7', '8' and '9' are what make the
    // editor propose '10' for a new item in editorPropoeCodigoEGravaNovo.
    bd.exec("INSERT INTO artigos (id, codigo, designacao, familia, preco1, iva, stock, unidades, desactivo) VALUES "
            "(1, 'COLA1', 'Refrigerante', 1, 1.5, 23, 0, 'un', 0), (2, '7', 'Coca-Cola', 1, 2.5, 23, 0, 'un', 0), "
            "(3, '8', 'Pudim', 2, 3, 13, 4, 'cx', 1), (4, '9', 'Água', NULL, 1, 6, 0, 'un', 0)");
}

// The name stored on user 3 by dadosLongos. Later slots find that user's row by this same text, so
// it must match exactly what was stored.
const QString NOME_LONGO = QStringLiteral(
    "Maximiliano Alexandre Bartolomeu Fonseca de Albuquerque e Vasconcellos Magalhães");

// The longest texts the window shows: a 44-character family, a
// 72-character description at the highest price, a user with an
// 80-character name and a 75-character e-mail, and enough items for the list
// to scroll.
void dadosLongos(BdTeste &bd)
{
    // Family 2 is renamed to a long name. colunasAoLadoDoNome and editoresComTextosInteiros look
    // up this row by the same literal, so the two texts must match.
    bd.exec("UPDATE familias SET nome = 'Pratos do dia, petiscos tradicionais da casa' WHERE id = 2");
    bd.exec("UPDATE artigos SET designacao = 'Bife da vazia grelhado com batata frita caseira, ovo estrelado e "
            "saladas', preco1 = 999999999.99 WHERE id = 3");
    // Each pass copies every row already in artigos, so the item count doubles: 4 becomes 8, then
    // 16, then 32. Each new code is the pass number times 100 followed by the source id. For
    // example, pass 1 turns id 2 into code '1002' and pass 3 turns id 16 into '30016', so codes
    // never repeat. The copies go into family 2 at the highest price.
    for (int vez = 1; vez <= 3; ++vez)
        bd.exec("INSERT INTO artigos (codigo, designacao, familia, preco1, iva) SELECT ? || id, designacao || ' ' || id, "
                "2, 999999999.99, 23 FROM artigos",
                {QString::number(vez * 100)});
    // The long name is bound as a parameter, not spliced into the SQL text.
    bd.exec("UPDATE utilizadores SET nome = ?, "
            "email = 'maximiliano.alexandre.bartolomeu.fonseca@restaurantes-velmorante-exemplo.pt' WHERE id = 3",
            {NOME_LONGO});
}

// The catalogue window filling `janela`, under the main window's sheet.
TabelasWidget *tabelasNaJanela(QWidget &janela, DatabaseManager *db)
{
    // The main window's global sheet is set on the parent, so the catalogue window inherits what
    // the running application gives it. The contrast, size and clipping checks measure the window
    // under this sheet.
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&janela);
    // Zero margins let the catalogue window fill the parent completely, so resizing the parent
    // resizes the window by the same amount.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabelas = new TabelasWidget(db, &janela);
    layout->addWidget(tabelas);
    return tabelas;
}

// The family filter of the catalogue window, shown at 1024x768 in `janela`,
// on a shop whose second family is named `familia`; null when not shown.
QComboBox *filtroComFamilia(QWidget &janela, BdTeste &bd, const QString &familia)
{
    prepararLoja(bd);
    bd.exec("UPDATE familias SET nome = ? WHERE id = 2", {familia});
    auto *w = tabelasNaJanela(janela, bd.db());
    janela.resize(1024, 768);
    janela.show();
    // If the window never becomes exposed this returns null instead of failing here, so the
    // caller's QVERIFY reports it.
    return QTest::qWaitForWindowExposed(&janela) ? PainelTeste::filho<QComboBox>(*w, "filtroFamilia") : nullptr;
}

using PainelTeste::filho;

QTableWidget *tabela(TabelasWidget &w, const char *nome)
{
    return filho<QTableWidget>(w, QString::fromLatin1(nome));
}

// Reads one column from top to bottom. A row without an item in that column yields an empty
// string, so the list always has rowCount entries and each index is also a row number.
QStringList coluna(QTableWidget *t, int c)
{
    QStringList textos;
    for (int i = 0; i < t->rowCount(); ++i)
        textos << (t->item(i, c) ? t->item(i, c)->text() : QString());
    return textos;
}

// Makes current the first row whose cell in column c has exactly this text, always placing the
// current cell at column 0. The cell is dereferenced without a check, so every row needs an item
// in column c.
void selecionar(QTableWidget *t, const QString &texto, int c = 0)
{
    for (int i = 0; i < t->rowCount(); ++i) {
        if (t->item(i, c)->text() == texto) {
            t->setCurrentCell(i, 0);
            return;
        }
    }
    // With no match this only warns and leaves the current row as it was, so the step that follows
    // acts on whatever row was already current.
    qWarning("no row %s", qPrintable(texto));
}

void clicar(TabelasWidget &w, const char *botao)
{
    // The slots read their results right after this returns, so any editor the click opens must
    // already have been answered by the queued script.
    filho<QPushButton>(w, QString::fromLatin1(botao))->click();
}

// The window as the operator sees it once logged in: rights first, then the lists.
void abrirComo(TabelasWidget &w, int operador)
{
    // Rights are applied before the reload, so atualizarTudo rebuilds the lists and buttons under
    // the new operator's rights.
    w.atualizarPermissoes(operador);
    w.atualizarTudo();
}

// Fills an editor, then saves it.
GuiaoDialogos::Acao guardarCom(std::function<void(QDialog &)> preencher)
{
    // The action runs the filling callback and then answers Accepted, so the editor goes down the
    // same path as when Save is pressed.
    return [preencher](QDialog &d) {
        preencher(d);
        return int(QDialog::Accepted);
    };
}

void escrever(QDialog &d, const char *campo, const QString &texto)
{
    // The field is found by object name. Setting the text directly skips any key-level input
    // limit; only QTest::keyClicks, as in editorDeUtilizadorNuncaMostraPin, goes through it.
    filho<QLineEdit>(d, QString::fromLatin1(campo))->setText(texto);
}

QStringList entradas(QComboBox *lista)
{
    QStringList textos;
    // Collects every entry's display text in order, including any placeholder first entry such as
    // "(sem família)".
    for (int i = 0; i < lista->count(); ++i)
        textos << lista->itemText(i);
    return textos;
}

QString titulo(const char *chave)
{
    // The key is looked up in the dictionary of the current language, so assertions follow
    // whichever language the slot set.
    return t(QString::fromLatin1(chave));
}

// The label of a field's row in an editor's form.
QString rotuloDaLinha(QWidget *campo)
{
    // This needs the field's direct parent to be laid out by a QFormLayout. Otherwise, or if the
    // row's label is not a QLabel, it returns an empty string.
    auto *form = qobject_cast<QFormLayout *>(campo->parentWidget()->layout());
    auto *rotulo = form ? qobject_cast<QLabel *>(form->labelForField(campo)) : nullptr;
    return rotulo ? rotulo->text() : QString();
}
} // namespace

void TesteTabelasWidget::precoNaMoedaDoModulo_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<double>("preco");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("euro") << "PT" << 2.5 << QStringLiteral("€2,50");
    // The MZ module writes its symbol before the amount, separated by a space, with a comma for
    // decimals.
    QTest::newRow("metical com espaço") << "MZ" << 2.5 << QStringLiteral("MT 2,50");
    QTest::newRow("zero") << "PT" << 0.0 << QStringLiteral("€0,00");
    // The expected thousands form is built from the Portuguese locale rather than written out, so
    // this row holds whatever group separator that locale uses.
    QTest::newRow("milhares pelo locale") << "PT" << 1234.5 << QLocale(QLocale::Portuguese, QLocale::Portugal).toString(1234.5, 'f', 2).prepend("€");
}

void TesteTabelasWidget::precoNaMoedaDoModulo()
{
    QFETCH(QString, modulo);
    QFETCH(double, preco);
    QFETCH(QString, esperado);
    BdTeste bd;
    prepararLoja(bd, modulo);
    // Only item 2's price is replaced. Its row is then found by its description in column 1, so
    // the test does not depend on the order of rows.
    bd.exec("UPDATE artigos SET preco1 = ? WHERE id = 2", {preco});
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    QTableWidget *t = tabela(w, "tabelaArtigos");
    const int linha = coluna(t, 1).indexOf("Coca-Cola");
    // Column 3 holds the price in the module's currency, right-aligned.
    QCOMPARE(t->item(linha, 3)->text(), esperado);
    QVERIFY(t->item(linha, 3)->textAlignment() & Qt::AlignRight);
    // AppFiscal is reset with no store once the assertions are done, so the next slot does not
    // start with this module.
    AppFiscal::init(nullptr);
}

void TesteTabelasWidget::papelPorExtenso_data()
{
    QTest::addColumn<QString>("papel");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("gerente") << "gerente" << "Manager";
    // The role key must match exactly: a capital letter, a leading blank or an empty role each
    // show a dash instead of a role name.
    QTest::newRow("maiúscula") << "Gerente" << "—";
    QTest::newRow("branco à frente") << " gerente" << "—";
    QTest::newRow("vazio") << "" << "—";
}

void TesteTabelasWidget::papelPorExtenso()
{
    QFETCH(QString, papel);
    QFETCH(QString, esperado);
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("UPDATE utilizadores SET papel = ? WHERE id = 2", {papel});
    // With the store's language set to English, the key 'gerente' is expected to read "Manager".
    I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("en"));
    TabelasWidget w(bd.db());
    // There is no atualizarTudo here. Granting the super user's rights alone is expected to fill
    // the users list, since it is read straight afterwards.
    w.atualizarPermissoes(Sofia);
    QTableWidget *t = tabela(w, "tabelaUtilizadores");
    QCOMPARE(t->item(coluna(t, 0).indexOf("Gustavo"), 3)->text(), esperado);
}

void TesteTabelasWidget::mostrarReleListas()
{
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    // Showing the window reads the lists. Rows are then added behind its back, and hiding and
    // showing it again is expected to read them again without any refresh call.
    w.show();
    QCOMPARE(tabela(w, "tabelaArtigos")->rowCount(), 4);
    bd.exec("INSERT INTO artigos (id, codigo, designacao) VALUES (5, '10', 'Tosta')");
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo')");
    w.hide();
    w.show();
    QCOMPARE(tabela(w, "tabelaArtigos")->rowCount(), 5);
    QCOMPARE(coluna(tabela(w, "tabelaComentarios"), 0), QStringList{"sem gelo"});
}

void TesteTabelasWidget::abaUtilizadoresEscondidaAoConstruir()
{
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    auto *abas = w.findChild<QTabWidget *>();
    // There are four tabs, and index 3 is the users tab. It is hidden before any operator is set,
    // while the catalogue buttons are already visible.
    QCOMPARE(abas->count(), 4);
    QVERIFY(!abas->isTabVisible(3));
    QVERIFY(!filho<QPushButton>(w, "btnNovoArtigo")->isHidden());
}

void TesteTabelasWidget::visibilidadePorOperador_data()
{
    QTest::addColumn<int>("operador");
    QTest::addColumn<bool>("abaUtilizadores");
    QTest::addColumn<bool>("botoesCatalogo");
    QTest::addColumn<bool>("caixaSuperUser");
    // The columns are: whether the users tab shows, whether the six catalogue edit buttons show,
    // and whether the super-user box in the new-user editor is enabled.
    QTest::newRow("sem restrição de papel") << int(Rui) << false << true << false;
    QTest::newRow("papel sem misc_editar_artigos") << int(Carla) << false << false << false;
    QTest::newRow("gestor") << int(Gustavo) << true << true << false;
    QTest::newRow("super user") << int(Sofia) << true << true << true;
    QTest::newRow("sessão terminada") << int(Ninguem) << false << false << false;
}

void TesteTabelasWidget::visibilidadePorOperador()
{
    QFETCH(int, operador);
    QFETCH(bool, abaUtilizadores);
    QFETCH(bool, botoesCatalogo);
    QFETCH(bool, caixaSuperUser);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    // The super user's rights are granted first and then replaced by the row's operator. This
    // checks that the window takes rights away as well as granting them.
    w.atualizarPermissoes(Sofia);
    abrirComo(w, operador);

    QCOMPARE(w.findChild<QTabWidget *>()->isTabVisible(3), abaUtilizadores);
    for (const char *nome : {"btnNovoArtigo", "btnEditarArtigo", "btnEliminarArtigo", "btnNovaFamilia",
                             "btnEditarFamilia", "btnEliminarFamilia"})
        QCOMPARE(!filho<QPushButton>(w, nome)->isHidden(), botoesCatalogo);
    // The comment buttons stay visible for every row, even with nobody logged in.
    for (const char *nome : {"btnNovoComentario", "btnEditarComentario", "btnEliminarComentario"})
        QVERIFY(!filho<QPushButton>(w, nome)->isHidden());

    if (!botoesCatalogo) {
        // A double click still reaches the check, which refuses.
        QTableWidget *t = tabela(w, "tabelaFamilias");
        t->setCurrentCell(0, 0);
        // Emitting the signal reaches the edit path even though the buttons are hidden. Exactly
        // one dialog, the denial, is expected, and no editor.
        emit t->itemDoubleClicked(t->item(0, 0));
        QCOMPARE(guiao.ultimo().titulo, titulo("perm.negado_titulo"));
        QCOMPARE(guiao.ultimo().texto, titulo("perm.negado_msg"));
        QCOMPARE(guiao.quantos(), 1);
    }
    if (abaUtilizadores) {
        // Preset to the opposite of the expected value, so if the editor never opens the
        // comparison fails.
        bool ativa = !caixaSuperUser;
        QString dica;
        // The editor is rejected, so nothing is written; only the super-user box's state and
        // tooltip are read.
        guiao.seguinte([&](QDialog &d) {
            auto *caixa = filho<QCheckBox>(d, "caixaSuperUser");
            ativa = caixa->isEnabled();
            dica = caixa->toolTip();
            return int(QDialog::Rejected);
        });
        clicar(w, "btnNovoUtilizador");
        QCOMPARE(ativa, caixaSuperUser);
        // A disabled super-user box carries a tooltip explaining why; an enabled one carries none.
        QCOMPARE(dica.isEmpty(), caixaSuperUser);
    }
}

void TesteTabelasWidget::pesquisa_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperado");
    // Search ignores case and surrounding blanks, and it matches the code as well as the
    // description. "cola" finds both COLA1 by its code and "Coca-Cola" by its description.
    QTest::newRow("minúsculas") << "cola" << QStringList{"7", "COLA1"};
    QTest::newRow("maiúsculas e brancos") << "  COLA " << QStringList{"7", "COLA1"};
    QTest::newRow("código") << "8" << QStringList{"8"};
    // Blanks alone are treated as no search, so every item is listed in the list's own order.
    QTest::newRow("só brancos mostra tudo") << "   " << QStringList{"9", "7", "COLA1", "8"};
}

void TesteTabelasWidget::pesquisa()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, esperado);
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    filho<QLineEdit>(w, "pesquisaArtigo")->setText(texto);
    QCOMPARE(coluna(tabela(w, "tabelaArtigos"), 0), esperado);
}

void TesteTabelasWidget::filtroDeFamiliaSobreviveARecargas()
{
    BdTeste bd;
    prepararLoja(bd);
    // Family 3 has no items. The filter is expected to leave it out, listing only families that
    // have items.
    bd.exec("INSERT INTO familias (id, nome) VALUES (3, 'Vazia')");
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    auto *filtro = filho<QComboBox>(w, "filtroFamilia");
    QCOMPARE(entradas(filtro), (QStringList{"Todas as famílias", "Bebidas", "Sobremesas"}));
    filtro->setCurrentIndex(filtro->findText("Sobremesas"));
    QCOMPARE(coluna(tabela(w, "tabelaArtigos"), 1), QStringList{"Pudim"});
    // A reload must keep the family the operator chose in the filter, and keep the list filtered
    // to it.
    w.atualizarTudo();
    QCOMPARE(filtro->currentText(), QStringLiteral("Sobremesas"));
    QCOMPARE(coluna(tabela(w, "tabelaArtigos"), 1), QStringList{"Pudim"});

    // Moving the only dessert to family 1 empties Sobremesas. The next reload drops it from the
    // filter and falls back to index 0 (all families), showing the four items again.
    bd.exec("UPDATE artigos SET familia = 1 WHERE id = 3");
    w.atualizarTudo();
    QCOMPARE(filtro->currentIndex(), 0);
    QCOMPARE(tabela(w, "tabelaArtigos")->rowCount(), 4);
    QCOMPARE(entradas(filtro), (QStringList{"Todas as famílias", "Bebidas"}));
}

void TesteTabelasWidget::colunasDosArtigos()
{
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    QTableWidget *t = tabela(w, "tabelaArtigos");
    const int pudim = coluna(t, 1).indexOf("Pudim");
    // The list's columns are: 0 code, 1 description, 2 family name, 3 price, 4 VAT as a
    // percentage, 5 status. An inactive item's status is drawn in its own colour.
    QCOMPARE(t->item(pudim, 2)->text(), QStringLiteral("Sobremesas"));
    QCOMPARE(t->item(pudim, 4)->text(), QStringLiteral("13%"));
    QCOMPARE(t->item(pudim, 5)->text(), QStringLiteral("Inativo"));
    QCOMPARE(t->item(pudim, 5)->foreground().color(), QColor("#c0392b"));
    const int agua = coluna(t, 1).indexOf("Água");
    // An item without a family shows an empty family cell, not a placeholder.
    QCOMPARE(t->item(agua, 2)->text(), QString());
    // The row after the item without a family is one of the 23% drinks, in the same order the
    // search test expects.
    QCOMPARE(t->item(agua + 1, 4)->text(), QStringLiteral("23%"));
    QCOMPARE(t->item(agua, 5)->text(), QStringLiteral("Ativo"));
}

void TesteTabelasWidget::semPermissaoNadaMuda()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    // Rights are set after the lists are loaded. The cashier's role lacks misc_editar_artigos, so
    // every catalogue action must refuse.
    w.atualizarPermissoes(Carla);

    // Without a row the selection message comes first, even without the right.
    clicar(w, "btnEliminarArtigo");
    QCOMPARE(guiao.ultimo().texto, titulo("gestao.selecionar_artigo"));

    selecionar(tabela(w, "tabelaArtigos"), "Pudim", 1);
    // Each refused action must show exactly one message, the denial, with no editor or
    // confirmation before it.
    for (const char *acao : {"btnNovoArtigo", "btnEditarArtigo", "btnEliminarArtigo", "btnNovaFamilia"}) {
        guiao.limpar();
        clicar(w, acao);
        QCOMPARE(guiao.quantos(), 1);
        QCOMPARE(guiao.ultimo().titulo, titulo("perm.negado_titulo"));
    }
    // No item was deleted, and no row was marked for sync.
    QCOMPARE(bd.valor("SELECT count(*) FROM artigos WHERE apagado = 0").toInt(), 4);
    QCOMPARE(bd.valor("SELECT sum(sync_pendente) FROM artigos").toInt(), 0);
}

// With no store to write to, New item and New category would act on nothing:
// refused like a missing right instead.
void TesteTabelasWidget::semBaseDeDadosRecusaSemCair()
{
    GuiaoDialogos guiao;
    // A window with no store at all. atualizarTudo must still run without crashing before the
    // buttons are tried.
    TabelasWidget w(nullptr);
    w.atualizarTudo();
    for (const char *acao : {"btnNovoArtigo", "btnNovaFamilia"}) {
        guiao.limpar();
        clicar(w, acao);
        QCOMPARE(guiao.quantos(), 1);
        QCOMPARE(guiao.ultimo().titulo, titulo("perm.negado_titulo"));
    }
}

void TesteTabelasWidget::eliminarArtigoPerguntaComNaoPorOmissao()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    auto *filtro = filho<QComboBox>(w, "filtroFamilia");
    // The filter is narrowed to Sobremesas first, so that after the delete the test can see the
    // filter rebuilt without the emptied family.
    filtro->setCurrentIndex(filtro->findText("Sobremesas"));
    selecionar(tabela(w, "tabelaArtigos"), "Pudim", 1);

    QString porOmissao;
    guiao.seguinte([&](QDialog &d) {
        // The question box's default button is read before it is answered, so pressing Enter would
        // answer No.
        porOmissao = qobject_cast<QMessageBox *>(&d)->defaultButton()->text();
        return GuiaoDialogos::clicarBotao(d, titulo("app.nao"));
    });
    clicar(w, "btnEliminarArtigo");
    QCOMPARE(porOmissao, titulo("app.nao"));
    // The question names the item being deleted through the 'nome' placeholder.
    QCOMPARE(guiao.ultimo().texto, t("gestao.eliminar_artigo_msg", {{"nome", "Pudim"}}));
    QCOMPARE(bd.valor("SELECT apagado FROM artigos WHERE id = 3").toInt(), 0);

    // guiao.clicar queues a click on Yes for the next dialog that opens.
    guiao.clicar(titulo("app.sim"));
    clicar(w, "btnEliminarArtigo");
    // Deleting sets the apagado flag to 1; the row itself stays in the table.
    QCOMPARE(bd.valor("SELECT apagado FROM artigos WHERE id = 3").toInt(), 1);
    // With Sobremesas now empty, the filter goes back to all families and drops that entry.
    QCOMPARE(filtro->currentIndex(), 0);
    QVERIFY(!entradas(filtro).contains("Sobremesas"));
}

void TesteTabelasWidget::editorPropoeCodigoEGravaNovo()
{
    BdTeste bd;
    prepararLoja(bd);
    // Section 3 is made inactive, so the new item's section list is expected to show only sections
    // 1 and 2.
    bd.exec("UPDATE seccoes SET ativo = 0 WHERE id = 3");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QString codigo;
    bool temStockInicial = false;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        QCOMPARE(d.windowTitle(), titulo("gestao.novo_artigo_titulo"));
        // The proposed code is read before anything is typed, so it reflects what the editor
        // offers by itself.
        codigo = filho<QLineEdit>(d, "campoCodigo")->text();
        temStockInicial = d.findChild<QLineEdit *>("campoStockInicial") != nullptr;
        // The surrounding blanks are expected to be trimmed on save; the comma in the price is
        // read as the decimal separator.
        escrever(d, "campoDesignacao", "  Tosta mista ");
        escrever(d, "campoPreco", "3,20");
        escrever(d, "campoStockInicial", "5");
        auto *familia = filho<QComboBox>(d, "listaFamilia");
        QCOMPARE(entradas(familia), (QStringList{"(sem família)", "Bebidas", "Sobremesas"}));
        familia->setCurrentIndex(1);
        auto *seccao = filho<QComboBox>(d, "listaSeccao");
        QCOMPARE(entradas(seccao), (QStringList{"(sem secção)", "Cozinha", "Bar"}));
        seccao->setCurrentIndex(1);
        // Unit index 1 is 'kg' in the unit list checked by unidadesPorExtenso.
        filho<QComboBox>(d, "listaUnidade")->setCurrentIndex(1);
    }));
    clicar(w, "btnNovoArtigo");
    QCOMPARE(codigo, QStringLiteral("10"));
    QVERIFY(temStockInicial);
    // All saved fields are joined into one string. Code 10, the trimmed description, price 3.2,
    // family 1 (index 1), section 1 (index 1), unit kg and stock 5 from the initial-stock field
    // are expected. The VAT list is untouched, so the item gets code 'normal' at 23.
    QCOMPARE(bd.valor("SELECT codigo || '/' || designacao || '/' || preco1 || '/' || familia || '/' || seccao_id || '/' "
                      "|| unidades || '/' || stock || '/' || iva_codigo || '/' || iva FROM artigos WHERE id > 4").toString(),
             QStringLiteral("10/Tosta mista/3.2/1/1/kg/5/normal/23"));
    // Saving reloads the list, which now has five rows.
    QCOMPARE(tabela(w, "tabelaArtigos")->rowCount(), 5);
}

void TesteTabelasWidget::rotulosDeIvaDoModulo()
{
    BdTeste bd;
    // The Irish module's VAT categories are loaded instead of the Portuguese ones.
    prepararLoja(bd, QStringLiteral("IE"));
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    QStringList rotulos;
    guiao.seguinte([&](QDialog &d) {
        rotulos = entradas(filho<QComboBox>(d, "listaIva"));
        return int(QDialog::Rejected);
    });
    clicar(w, "btnNovoArtigo");
    // There is one entry per VAT category of the module. The first starts at 23%, and a 13.5%
    // entry is written with a decimal point.
    QCOMPARE(rotulos.size(), AppFiscal::categoriasIva().size());
    QVERIFY2(rotulos.first().startsWith("23% ("), qPrintable(rotulos.first()));
    QVERIFY2(std::any_of(rotulos.cbegin(), rotulos.cend(), [](const QString &r) { return r.startsWith("13.5% ("); }),
             qPrintable(rotulos.join('|')));
    // Rejecting the editor must write nothing.
    QCOMPARE(bd.valor("SELECT count(*) FROM artigos").toInt(), 4);
    AppFiscal::init(nullptr);
}

// Each unit under its own dictionary text, never a key shown raw.
void TesteTabelasWidget::unidadesPorExtenso()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    QStringList rotulos, codigos;
    guiao.seguinte([&](QDialog &d) {
        auto *lista = filho<QComboBox>(d, "listaUnidade");
        // If the list is missing, the editor is rejected instead of dereferencing null. The
        // comparisons that follow then fail on the empty lists.
        if (!lista)
            return int(QDialog::Rejected);
        rotulos = entradas(lista);
        for (int i = 0; i < lista->count(); ++i)
            codigos << lista->itemData(i).toString();
        return int(QDialog::Rejected);
    });
    clicar(w, "btnNovoArtigo");
    // Each entry shows its translated name followed by its code in brackets, while the item data
    // holds the bare code that gets saved.
    QCOMPARE(rotulos, (QStringList{"Unidade (un)", "Quilograma (kg)", "Litro (l)", "Metro (m)"}));
    QCOMPARE(codigos, (QStringList{"un", "kg", "l", "m"}));
}

void TesteTabelasWidget::numeroLido_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("esperado");
    // The price field accepts one decimal separator (comma or point), an optional sign and
    // surrounding blanks. Anything else saves 0. For example, "1.234,50" has both separators and
    // saves 0, while "12," saves 12.
    QTest::newRow("vírgula") << "12,5" << 12.5;
    QTest::newRow("ponto") << " 12.5 " << 12.5;
    QTest::newRow("milhares com ponto dá 0") << "1.234,50" << 0.0;
    QTest::newRow("texto dá 0") << "abc" << 0.0;
    QTest::newRow("vazio dá 0") << "" << 0.0;
    QTest::newRow("sinal e vírgula") << "-2,5" << -2.5;
    QTest::newRow("sinal mais") << "+4" << 4.0;
    QTest::newRow("só decimais") << ",5" << 0.5;
    QTest::newRow("separador no fim") << "12," << 12.0;
    QTest::newRow("expoente dá 0") << "1e3" << 0.0;
    QTest::newRow("infinito dá 0") << "inf" << 0.0;
    QTest::newRow("não-número dá 0") << "nan" << 0.0;
    QTest::newRow("hexadecimal dá 0") << "0x1A" << 0.0;
    QTest::newRow("espaço a agrupar dá 0") << "1 000" << 0.0;
    QTest::newRow("dois sinais dá 0") << "--3" << 0.0;
    QTest::newRow("só o sinal dá 0") << "-" << 0.0;
    // Four hundred nines overflow a double, and that is expected to save 0 rather than infinity.
    QTest::newRow("fora do alcance dá 0") << QString(400, QLatin1Char('9')) << 0.0;
}

void TesteTabelasWidget::numeroLido()
{
    QFETCH(QString, texto);
    QFETCH(double, esperado);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    selecionar(tabela(w, "tabelaArtigos"), "Coca-Cola", 1);
    QString mostrado;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        mostrado = filho<QLineEdit>(d, "campoPreco")->text();
        escrever(d, "campoPreco", texto);
    }));
    clicar(w, "btnEditarArtigo");
    // The editor shows the stored 2.5 with a comma and two decimals.
    QCOMPARE(mostrado, QStringLiteral("2,50"));
    QCOMPARE(bd.valor("SELECT preco1 FROM artigos WHERE id = 2").toDouble(), esperado);
}

void TesteTabelasWidget::editarMantemStockEUnidadeDesconhecidaViraUn()
{
    BdTeste bd;
    prepararLoja(bd);
    // An unknown VAT code is stored with rate 13. After a save, the test expects the first
    // category, 'normal' at 23, in its place.
    bd.exec("UPDATE artigos SET iva_codigo = 'xpto', iva = 13 WHERE id = 3");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    // A double click with no item must not open the editor; it asks for an item instead.
    emit tabela(w, "tabelaArtigos")->itemDoubleClicked(nullptr);
    QCOMPARE(guiao.ultimo().texto, titulo("gestao.selecionar_artigo"));
    QString unidade, tituloEditor, rotuloStock, legendaStock;
    // Both flags are preset to the opposite of what is expected, so an editor that never opens
    // fails the checks.
    bool temStockInicial = true, ativo = true;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        tituloEditor = d.windowTitle();
        auto *stock = filho<QCheckBox>(d, "caixaStock");
        rotuloStock = rotuloDaLinha(stock);
        // The stock box has a form label, and its own text matches that label.
        legendaStock = stock->text();
        unidade = filho<QComboBox>(d, "listaUnidade")->currentData().toString();
        temStockInicial = d.findChild<QLineEdit *>("campoStockInicial") != nullptr;
        ativo = filho<QCheckBox>(d, "caixaAtivo")->isChecked();
        // The editor preselects the item's own family.
        QCOMPARE(filho<QComboBox>(d, "listaFamilia")->currentText(), QStringLiteral("Sobremesas"));
    }));
    selecionar(tabela(w, "tabelaArtigos"), "Pudim", 1);
    clicar(w, "btnEditarArtigo");
    QCOMPARE(tituloEditor, titulo("gestao.editar_artigo_titulo"));
    QCOMPARE(rotuloStock, titulo("gestao.campo_controlar_stock"));
    QCOMPARE(legendaStock, titulo("gestao.campo_controlar_stock"));
    QCOMPARE(unidade, QStringLiteral("un"));
    QVERIFY(!temStockInicial);
    QVERIFY(!ativo);
    // The unit 'cx' is not in the list, so it saves as 'un'. Stock 4 is kept (there is no
    // initial-stock field when editing), the VAT falls back to normal/23 and the inactive flag
    // stays 1.
    QCOMPARE(bd.valor("SELECT unidades || '/' || stock || '/' || iva_codigo || '/' || iva || '/' || desactivo "
                      "FROM artigos WHERE id = 3").toString(),
             QStringLiteral("un/4/normal/23/1"));
}

void TesteTabelasWidget::seccaoInativaSoQuandoEaDoArtigo()
{
    BdTeste bd;
    prepararLoja(bd);
    // Sections 2 and 3 are both made inactive, but item 2 uses section 2.
    bd.exec("UPDATE seccoes SET ativo = 0 WHERE id IN (2, 3)");
    bd.exec("UPDATE artigos SET seccao_id = 2 WHERE id = 2");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QStringList seccoes;
    guiao.seguinte(guardarCom([&](QDialog &d) { seccoes = entradas(filho<QComboBox>(d, "listaSeccao")); }));
    selecionar(tabela(w, "tabelaArtigos"), "Coca-Cola", 1);
    clicar(w, "btnEditarArtigo");
    // editorPropoeCodigoEGravaNovo saved section 1 for index 1, so 'Cozinha' is section 1 and
    // 'Bar' is section 2. Inactive section 2 is still listed because it is item 2's own, while
    // inactive section 3 is not.
    QCOMPARE(seccoes, (QStringList{"(sem secção)", "Cozinha", "Bar"}));
    // Saving without touching the list keeps section 2.
    QCOMPARE(bd.valor("SELECT seccao_id FROM artigos WHERE id = 2").toInt(), 2);
}

void TesteTabelasWidget::descricaoVaziaMostraErroDoArmazem()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    guiao.seguinte(guardarCom([](QDialog &d) { escrever(d, "campoDesignacao", "   "); }));
    clicar(w, "btnNovoArtigo");
    QCOMPARE(guiao.ultimo().titulo, titulo("comum.erro"));
    // The store's own reason is appended after a blank line, under a fixed lead-in sentence.
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("O artigo não foi guardado.\n\nDesignação obrigatória."));
    QCOMPARE(bd.contar("artigos"), 4);
}

void TesteTabelasWidget::imagemSemClienteOuCanceladaNaoMuda()
{
    BdTeste bd;
    prepararLoja(bd);
    // An existing image name that must still be there after the failed attempts.
    bd.exec("UPDATE artigos SET img = 'antiga.png' WHERE id = 2");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QStringList vistos;
    QString estiloPreview;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        vistos << filho<QLabel>(d, "previewImagem")->text();
        estiloPreview = filho<QLabel>(d, "previewImagem")->styleSheet();
        auto *botao = filho<QPushButton>(d, "btnImagem");
        botao->click(); // chooser cancelled: nothing asked of anybody
        botao->click(); // a file chosen, but no client to take it
        vistos << botao->text();
    }));
    // The first chooser is cancelled. The second picks a file and is accepted, after which the
    // window reports that sync is not configured.
    guiao.seguinte([](QDialog &) { return int(QDialog::Rejected); });
    guiao.seguinte([&](QDialog &d) {
        auto &escolha = dynamic_cast<QFileDialog &>(d);
        escolha.selectFile(bd.pasta() + "/nova.png");
        return int(QDialog::Accepted);
    });
    selecionar(tabela(w, "tabelaArtigos"), "Coca-Cola", 1);
    clicar(w, "btnEditarArtigo");
    const QList<GuiaoDialogos::Registo> registos = guiao.registos();
    // The four dialogs are: the editor, the cancelled chooser, the accepted chooser, and the error
    // message.
    QCOMPARE(registos.size(), 4);
    QCOMPARE(registos.at(1).classe, QStringLiteral("QFileDialog"));
    QCOMPARE(registos.at(3).texto, titulo("gestao.erro_sync_nao_configurado"));
    // The preview still shows the no-image text, and the button keeps its usual label.
    QCOMPARE(vistos, (QStringList{titulo("gestao.sem_imagem"), titulo("gestao.escolher_imagem")}));
    QCOMPARE(estiloPreview, QStringLiteral("background:#1f2937; border:1px solid #374151; border-radius:6px; "
                                           "color:#6b7280; font-size:10px;"));
    // The editor was saved, but the image name was not touched.
    QCOMPARE(bd.valor("SELECT img FROM artigos WHERE id = 2").toString(), QStringLiteral("antiga.png"));
}

void TesteTabelasWidget::imagemEnviadaOuGuardadaLocalmente_data()
{
    QTest::addColumn<bool>("servidorLigado");
    QTest::addColumn<QString>("prefixoGuardado");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("servidor aceita") << true << "srv_foto.png" << QString();
    // When the server is down, the file is expected to be kept locally under a 'local_' name, and
    // the operator is warned.
    QTest::newRow("servidor em baixo") << false << "local_" << "gestao.imagem_guardada_local";
}

// The chosen file goes through the client to the loopback server, or is kept
// in the images folder; the name is written only when the editor saves.
void TesteTabelasWidget::imagemEnviadaOuGuardadaLocalmente()
{
    QFETCH(bool, servidorLigado);
    QFETCH(QString, prefixoGuardado);
    QFETCH(QString, aviso);
    BdTeste bd;
    prepararLoja(bd);
    // APPIMAGE is pointed into the store's folder, which is where the test later looks for
    // data/images. It is unset after the click.
    qputenv("APPIMAGE", (bd.pasta() + "/velmorante.AppImage").toUtf8());
    const QString foto = bd.pasta() + "/foto.png";
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QVERIFY(imagem.save(foto));

    auto servidor = std::make_unique<ServidorCentralTeste>();
    // The loopback server answers the upload with the name it stored the file under.
    servidor->responderJson("POST", "/api/sync/upload_imagem.php", QJsonObject{{"ok", true}, {"ficheiro", "srv_foto.png"}});
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor->url(), QStringLiteral("chave"), 1);
    // The client is configured first, then the server is destroyed, so the upload goes to an
    // address that no longer answers.
    if (!servidorLigado)
        servidor.reset();

    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.setSyncClient(&cliente);
    abrirComo(w, Sofia);
    selecionar(tabela(w, "tabelaArtigos"), "Coca-Cola", 1);
    QString durante, depois, preview;
    bool ativoDurante = true;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        auto *botao = filho<QPushButton>(d, "btnImagem");
        if (servidor)
            connect(servidor.get(), &ServidorCentralTeste::pedidoRecebido, botao, [&, botao] {
                durante = botao->text();
                ativoDurante = botao->isEnabled();
            });
        botao->click();
        depois = botao->text();
        preview = filho<QLabel>(d, "previewImagem")->text();
    }));
    guiao.seguinte([&](QDialog &d) {
        dynamic_cast<QFileDialog &>(d).selectFile(foto);
        return int(QDialog::Accepted);
    });
    clicar(w, "btnEditarArtigo");
    qunsetenv("APPIMAGE");

    const QString guardado = bd.valor("SELECT img FROM artigos WHERE id = 2").toString();
    QVERIFY2(guardado.startsWith(prefixoGuardado), qPrintable(guardado));
    // In both rows the picture is present in the local images folder under the saved name.
    QVERIFY(QFileInfo::exists(bd.pasta() + "/data/images/" + guardado));
    QCOMPARE(preview, QString()); // the picture shows, not the no-image text
    QCOMPARE(depois, titulo("gestao.escolher_imagem"));
    if (servidorLigado) {
        QCOMPARE(durante, titulo("gestao.a_enviar_imagem"));
        QVERIFY(!ativoDurante);
        // With the server up, only the editor and the chooser appear. With it down, a third dialog
        // carries the local-copy warning.
        QCOMPARE(guiao.quantos(), 2);
    } else {
        QCOMPARE(guiao.quantos(), 3);
        QCOMPARE(guiao.ultimo().titulo, titulo("gestao.escolher_imagem"));
        QCOMPARE(guiao.ultimo().texto, titulo(qPrintable(aviso)));
    }
}

void TesteTabelasWidget::familiasCoresEContagens()
{
    BdTeste bd;
    prepararLoja(bd);
    // Family 3 has no colour and family 4 has a dark one.
    bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (3, 'Vazia', NULL), (4, 'Escura', '#1e3a8a')");
    // A deleted item must count nowhere.
    bd.exec("INSERT INTO artigos (id, codigo, designacao, familia, apagado) VALUES (9, '99', 'Apagado', 1, 1)");
    // With item 2 inactive, Bebidas has one active item out of two.
    bd.exec("UPDATE artigos SET desactivo = 1 WHERE id = 2");
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    QTableWidget *t = tabela(w, "tabelaFamilias");
    // Families are listed by name, and column 1 shows the stored colour text as it is, including
    // invalid or empty values.
    QCOMPARE(coluna(t, 0), (QStringList{"Bebidas", "Escura", "Sobremesas", "Vazia"}));
    QCOMPARE(coluna(t, 1), (QStringList{"#e07b00", "#1e3a8a", "laranjinha", ""}));
    // The code reads on its own colour: dark text on a light one, white on a dark one.
    QCOMPARE(t->item(0, 1)->background().color(), QColor("#e07b00"));
    QCOMPARE(t->item(0, 1)->foreground().color(), QColor("#000000"));
    QCOMPARE(t->item(1, 1)->background().color(), QColor("#1e3a8a"));
    QCOMPARE(t->item(1, 1)->foreground().color(), QColor("#ffffff"));
    // A colour that does not parse, and a missing colour, both get no background brush.
    QCOMPARE(t->item(2, 1)->background().style(), Qt::NoBrush);
    QCOMPARE(t->item(3, 1)->background().style(), Qt::NoBrush);
    // Column 2 counts active items and column 3 counts all items that are not deleted. For
    // example, Bebidas has items 1 and 2, with 2 inactive and 9 deleted, so it shows 1 and 2.
    // Sobremesas has only the inactive Pudim, so it shows 0 and 1.
    QCOMPARE(coluna(t, 2), (QStringList{"1", "0", "0", "0"}));
    QCOMPARE(coluna(t, 3), (QStringList{"2", "0", "1", "0"}));
}

void TesteTabelasWidget::editorDeFamiliaCor()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QString corInicial, amostraInicial, amostraVermelha;
    int larguraAmostra = 0;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        corInicial = filho<QLineEdit>(d, "campoCor")->text();
        amostraInicial = filho<QPushButton>(d, "amostraCor")->styleSheet();
        // The swatch button has a maximum width of 34.
        larguraAmostra = filho<QPushButton>(d, "amostraCor")->maximumWidth();
        escrever(d, "campoNome", "  Petiscos ");
        escrever(d, "campoCor", "red");
        // Typing a colour name repaints the swatch with its #rrggbb form, while the field, and so
        // the store, keeps the text as typed.
        amostraVermelha = filho<QPushButton>(d, "amostraCor")->styleSheet();
    }));
    clicar(w, "btnNovaFamilia");
    QCOMPARE(corInicial, QStringLiteral("#e07b00"));
    QCOMPARE(amostraInicial, QStringLiteral("QPushButton { background: #e07b00; border: 1px solid #374151; "
                                            "border-radius: 6px; }QPushButton:hover { border-color: #f59e0b; }"));
    QCOMPARE(larguraAmostra, 34);
    QVERIFY(amostraVermelha.contains("background: #ff0000;"));
    QCOMPARE(bd.valor("SELECT cor_hex FROM familias WHERE nome = 'Petiscos'").toString(), QStringLiteral("red"));
    // The new family brings the list to three rows.
    QCOMPARE(coluna(tabela(w, "tabelaFamilias"), 0).size(), 3);

    // Editing: an unparsable colour shows the default swatch; a colour picked
    // in the chooser is written as #rrggbb.
    selecionar(tabela(w, "tabelaFamilias"), "Sobremesas");
    QString amostraInvalida;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        amostraInvalida = filho<QPushButton>(d, "amostraCor")->styleSheet();
        // Clicking the swatch opens a QColorDialog, which the next queued action answers.
        filho<QPushButton>(d, "amostraCor")->click();
    }));
    guiao.seguinte([](QDialog &d) {
        dynamic_cast<QColorDialog &>(d).setCurrentColor(QColor(0x12, 0xAB, 0xEF));
        return int(QDialog::Accepted);
    });
    clicar(w, "btnEditarFamilia");
    QVERIFY(amostraInvalida.contains("background: #e07b00;"));
    // The colour picked in the chooser is written as lowercase #rrggbb.
    QCOMPARE(bd.valor("SELECT cor_hex FROM familias WHERE id = 2").toString(), QStringLiteral("#12abef"));

    // A name of blanks is refused with the store's reason, and the stored name stays.
    guiao.seguinte(guardarCom([](QDialog &d) { escrever(d, "campoNome", " "); }));
    clicar(w, "btnEditarFamilia");
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("A família não foi guardada.\n\nNome obrigatório."));
    QCOMPARE(bd.valor("SELECT nome FROM familias WHERE id = 2").toString(), QStringLiteral("Sobremesas"));
}

void TesteTabelasWidget::eliminarFamiliaDeixaArtigos()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    selecionar(tabela(w, "tabelaFamilias"), "Sobremesas");
    QString porOmissao;
    guiao.seguinte([&](QDialog &d) {
        // The default button on the family-delete question is No, the same as for items.
        porOmissao = qobject_cast<QMessageBox *>(&d)->defaultButton()->text();
        return GuiaoDialogos::clicarBotao(d, titulo("app.sim"));
    });
    clicar(w, "btnEliminarFamilia");
    QCOMPARE(porOmissao, titulo("app.nao"));
    // The family leaves the list. Its item keeps familia = 2 in the store, but its family cell in
    // the item list is now empty.
    QCOMPARE(coluna(tabela(w, "tabelaFamilias"), 0), QStringList{"Bebidas"});
    QCOMPARE(bd.valor("SELECT familia FROM artigos WHERE id = 3").toInt(), 2);
    QTableWidget *artigos = tabela(w, "tabelaArtigos");
    QCOMPARE(artigos->item(coluna(artigos, 1).indexOf("Pudim"), 2)->text(), QString());
}

void TesteTabelasWidget::comentariosVazioEAcoesInertes()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    QTableWidget *t = tabela(w, "tabelaComentarios");
    // An empty comments list shows one placeholder row, which can be neither selected nor enabled.
    QCOMPARE(coluna(t, 0), QStringList{titulo("gestao.sem_comentarios")});
    QVERIFY(!(t->item(0, 0)->flags() & Qt::ItemIsSelectable));
    QVERIFY(!(t->item(0, 0)->flags() & Qt::ItemIsEnabled));

    clicar(w, "btnEditarComentario");
    QCOMPARE(guiao.ultimo().texto, titulo("gestao.selecionar_comentario"));
    guiao.limpar();
    // The current index is forced onto the placeholder without selecting it. Edit and Delete must
    // then do nothing at all, showing no dialog, and leave the current row where it is.
    t->selectionModel()->setCurrentIndex(t->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    clicar(w, "btnEditarComentario");
    clicar(w, "btnEliminarComentario");
    QCOMPARE(t->currentRow(), 0);
    QCOMPARE(guiao.quantos(), 0);
}

void TesteTabelasWidget::listasVaziasFicamVazias_data()
{
    QTest::addColumn<QString>("remocao"); // what the store loses first
    QTest::addColumn<QString>("pesquisa");
    QTest::addColumn<QString>("nomeTabela");
    QTest::addColumn<QString>("editar");
    QTest::addColumn<QString>("aviso");
    // 'remocao' empties one table after the first load, and 'pesquisa' is typed after the reload.
    // The second row removes nothing and relies on a search that matches nothing.
    QTest::newRow("sem artigos") << "DELETE FROM artigos" << "" << "tabelaArtigos" << "btnEditarArtigo"
                                 << "gestao.selecionar_artigo";
    QTest::newRow("pesquisa sem resultado") << "" << "zzz" << "tabelaArtigos" << "btnEditarArtigo"
                                            << "gestao.selecionar_artigo";
    QTest::newRow("sem famílias") << "DELETE FROM familias" << "" << "tabelaFamilias" << "btnEditarFamilia"
                                  << "gestao.selecionar_familia";
    QTest::newRow("sem utilizadores") << "DELETE FROM utilizadores" << "" << "tabelaUtilizadores"
                                      << "btnEditarUtilizador" << "gestao.selecionar_utilizador";
}

// An empty list of items, families or users is an empty table; Edit then asks
// for a row.
void TesteTabelasWidget::listasVaziasFicamVazias()
{
    QFETCH(QString, remocao);
    QFETCH(QString, pesquisa);
    QFETCH(QString, nomeTabela);
    QFETCH(QString, editar);
    QFETCH(QString, aviso);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    // The removal happens after the first load, so the second atualizarTudo is what empties the
    // list.
    if (!remocao.isEmpty())
        bd.exec(remocao);
    w.atualizarTudo();
    filho<QLineEdit>(w, "pesquisaArtigo")->setText(pesquisa);
    QTableWidget *lista = filho<QTableWidget>(w, nomeTabela);
    QCOMPARE(lista->rowCount(), 0);
    // Edit on the empty list must ask for a row, and show exactly one dialog.
    filho<QPushButton>(w, editar)->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().texto, t(aviso));
}

void TesteTabelasWidget::comentarioAparadoERecarregaTudo()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Carla); // comments need no right
    w.atualizarTudo();
    // An item is added behind the window's back. The items list showing 5 rows afterwards proves
    // that saving a comment reloads every list.
    bd.exec("INSERT INTO artigos (id, codigo, designacao) VALUES (5, '10', 'Tosta')");
    guiao.seguinte(guardarCom([](QDialog &d) { escrever(d, "campoDescricao", "  sem   sal  "); }));
    clicar(w, "btnNovoComentario");
    // Only the ends are trimmed; the runs of blanks inside the text are kept.
    QCOMPARE(bd.valor("SELECT descricao FROM comentarios").toString(), QStringLiteral("sem   sal"));
    QCOMPARE(coluna(tabela(w, "tabelaComentarios"), 0), QStringList{"sem   sal"});
    QCOMPARE(tabela(w, "tabelaArtigos")->rowCount(), 5);

    selecionar(tabela(w, "tabelaComentarios"), "sem   sal");
    guiao.clicar(titulo("app.sim"));
    clicar(w, "btnEliminarComentario");
    // The delete question quotes the comment through the 'desc' placeholder.
    QCOMPARE(guiao.ultimo().texto, t("gestao.eliminar_comentario_msg", {{"desc", "sem   sal"}}));
    QCOMPARE(bd.contar("comentarios"), 0);
    // Once the last comment is gone, the placeholder row comes back.
    QCOMPARE(coluna(tabela(w, "tabelaComentarios"), 0), QStringList{titulo("gestao.sem_comentarios")});
}

void TesteTabelasWidget::comentarioSoEspacosRecusado()
{
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("INSERT INTO comentarios (id, descricao) VALUES (1, 'bem passado')");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    selecionar(tabela(w, "tabelaComentarios"), "bem passado");
    guiao.seguinte(guardarCom([](QDialog &d) { escrever(d, "campoDescricao", "    "); }));
    clicar(w, "btnEditarComentario");
    QCOMPARE(guiao.ultimo().titulo, titulo("comum.erro"));
    // A description of blanks is refused with the store's reason, and the stored comment stays.
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("O comentário não foi guardado.\n\nDesignação obrigatória."));
    QCOMPARE(bd.valor("SELECT descricao FROM comentarios").toString(), QStringLiteral("bem passado"));
}

void TesteTabelasWidget::utilizadoresSemDigitosDoPin()
{
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    QTableWidget *t = tabela(w, "tabelaUtilizadores");
    // Users are listed by name. The PIN column shows four dots for a set PIN whatever its length,
    // and nothing for an empty PIN.
    QCOMPARE(coluna(t, 0), (QStringList{"Carla", "Gustavo", "Rui", "Sofia"}));
    QCOMPARE(coluna(t, 2), (QStringList{"●●●●", "●●●●", "", "●●●●"}));
    QCOMPARE(coluna(t, 4), (QStringList{"Não", "Sim", "Não", "Não"}));
    QCOMPARE(coluna(t, 5), (QStringList{"Não", "Não", "Não", "Sim"}));
    // No cell in any column may contain a digit, so no PIN is exposed anywhere in the list.
    for (int c = 0; c < t->columnCount(); ++c) {
        for (const QString &texto : coluna(t, c))
            QVERIFY2(!texto.contains(QRegularExpression("[0-9]")), qPrintable(texto));
    }
}

void TesteTabelasWidget::editorDeUtilizadorNuncaMostraPin()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Gustavo);
    selecionar(tabela(w, "tabelaUtilizadores"), "Carla");
    // Preset to something other than empty, so an editor that never opens fails the check.
    QString pinMostrado = QStringLiteral("?");
    QLineEdit::EchoMode eco = QLineEdit::Normal;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        auto *pin = filho<QLineEdit>(d, "campoPin");
        pinMostrado = pin->text();
        eco = pin->echoMode();
        escrever(d, "campoEmail", "  carla@loja.pt ");
    }));
    clicar(w, "btnEditarUtilizador");
    // The PIN field opens empty with password echo. Saving it empty keeps the stored 3333, while
    // the e-mail is saved trimmed.
    QCOMPARE(pinMostrado, QString());
    QCOMPARE(eco, QLineEdit::Password);
    QCOMPARE(bd.valor("SELECT pin_code || '/' || email FROM utilizadores WHERE id = 3").toString(),
             QStringLiteral("3333/carla@loja.pt"));

    // An eleventh digit does not get in.
    guiao.seguinte(guardarCom([&](QDialog &d) {
        auto *pin = filho<QLineEdit>(d, "campoPin");
        // Eleven digits are typed key by key, and the field keeps the first ten.
        QTest::keyClicks(pin, "12345678901");
        pinMostrado = pin->text();
    }));
    clicar(w, "btnEditarUtilizador");
    QCOMPARE(pinMostrado, QStringLiteral("1234567890"));
    QCOMPARE(bd.valor("SELECT pin_code FROM utilizadores WHERE id = 3").toString(), QStringLiteral("1234567890"));
}

void TesteTabelasWidget::pinJaUsadoRecusado()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    guiao.seguinte(guardarCom([](QDialog &d) {
        escrever(d, "campoNome", "Nova");
        // '2222' is already user 2's PIN.
        escrever(d, "campoPin", "2222");
    }));
    clicar(w, "btnNovoUtilizador");
    QCOMPARE(guiao.ultimo().titulo, titulo("comum.erro"));
    // The PIN-in-use reason is wrapped in the not-saved message through the 'erro' placeholder.
    QCOMPARE(guiao.ultimo().texto, t("gestao.utilizador_nao_guardado", {{"erro", titulo("erro.pin_em_uso")}}));
    QCOMPARE(bd.contar("utilizadores"), 4);
}

void TesteTabelasWidget::papelEIdiomaForaDasListas()
{
    BdTeste bd;
    prepararLoja(bd);
    // The role 'chefe' and the language 'de' are in neither list.
    bd.exec("UPDATE utilizadores SET papel = 'chefe', idioma = 'de' WHERE id = 4");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    selecionar(tabela(w, "tabelaUtilizadores"), "Rui");
    QStringList idiomas, papeis;
    int idiomaAtual = -1, papelAtual = -1;
    guiao.seguinte(guardarCom([&](QDialog &d) {
        auto *idioma = filho<QComboBox>(d, "listaIdioma");
        auto *papel = filho<QComboBox>(d, "listaPapel");
        idiomas = entradas(idioma);
        papeis = entradas(papel);
        idiomaAtual = idioma->currentIndex();
        papelAtual = papel->currentIndex();
    }));
    clicar(w, "btnEditarUtilizador");
    // The lists hold a placeholder first entry and then the offered languages and roles. A value
    // not in a list selects the placeholder, and saving without changes stores NULL for both.
    QCOMPARE(idiomas, (QStringList{"— Idioma da loja —", "English", "Nederlands", "Português"}));
    QCOMPARE(papeis, (QStringList{"— Nenhum —", "Admin", "Gerente", "Caixa", "Mesas", "Aprendiz"}));
    QCOMPARE(idiomaAtual, 0);
    QCOMPARE(papelAtual, 0);
    QCOMPARE(bd.valor("SELECT (papel IS NULL) || '/' || (idioma IS NULL) FROM utilizadores WHERE id = 4").toString(),
             QStringLiteral("1/1"));
}

void TesteTabelasWidget::superUserSoPorSuperUser()
{
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());

    // A manager's ticked box is ignored: the stored value is saved.
    w.atualizarPermissoes(Gustavo);
    selecionar(tabela(w, "tabelaUtilizadores"), "Rui");
    guiao.seguinte(guardarCom([](QDialog &d) { filho<QCheckBox>(d, "caixaSuperUser")->setChecked(true); }));
    clicar(w, "btnEditarUtilizador");
    // The stored value is still 0, even though the box was ticked and the editor saved.
    QCOMPARE(bd.valor("SELECT super_user FROM utilizadores WHERE id = 4").toInt(), 0);

    // The same action under the super user's rights is stored.
    w.atualizarPermissoes(Sofia);
    selecionar(tabela(w, "tabelaUtilizadores"), "Rui");
    guiao.seguinte(guardarCom([](QDialog &d) { filho<QCheckBox>(d, "caixaSuperUser")->setChecked(true); }));
    clicar(w, "btnEditarUtilizador");
    QCOMPARE(bd.valor("SELECT super_user FROM utilizadores WHERE id = 4").toInt(), 1);
}

void TesteTabelasWidget::gestorNaoMexeEmSuperUser_data()
{
    QTest::addColumn<QString>("botao");
    QTest::newRow("editar") << "btnEditarUtilizador";
    QTest::newRow("eliminar") << "btnEliminarUtilizador";
}

// Changing a super user's PIN or flags hands over the account: only another
// super user may.
void TesteTabelasWidget::gestorNaoMexeEmSuperUser()
{
    QFETCH(QString, botao);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Gustavo);
    selecionar(tabela(w, "tabelaUtilizadores"), "Sofia");
    // Were the account reachable, its PIN would change and it would go.
    const auto tomarConta = [](QDialog &d) {
        // The edit path shows an editor with a PIN field. Any other dialog is taken to be the
        // delete question, and Yes is clicked on it.
        if (auto *pin = d.findChild<QLineEdit *>("campoPin")) {
            pin->setText("9999");
            filho<QCheckBox>(d, "caixaAtivo")->setChecked(false);
            return int(QDialog::Accepted);
        }
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        for (QAbstractButton *b : caixa->buttons()) {
            if (b->text() == titulo("app.sim"))
                b->click();
        }
        return caixa->result();
    };
    // Two answers are queued so that both an editor and a question would be answered. quantos() ==
    // 1 then shows that only the denial appeared.
    guiao.seguinte(tomarConta);
    guiao.seguinte(tomarConta);
    filho<QPushButton>(w, botao)->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, titulo("perm.negado_titulo"));
    // The PIN, the active flag and the sync mark of user 1 are all unchanged.
    QCOMPARE(bd.valor("SELECT pin_code || '/' || ativo || '/' || sync_pendente FROM utilizadores WHERE id = 1").toString(),
             QStringLiteral("1111/1/0"));
}

void TesteTabelasWidget::operadorComCaixaAbertaNaoSeElimina()
{
    BdTeste bd;
    prepararLoja(bd);
    QString erro;
    // A till is opened for operator 4, and the test stops if the store refuses.
    QVERIFY2(bd.db()->caixaAbrir(Rui, 50, erro, 1), qPrintable(erro));
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    w.atualizarPermissoes(Sofia);
    selecionar(tabela(w, "tabelaUtilizadores"), "Rui");
    guiao.clicar(titulo("app.sim"));
    clicar(w, "btnEliminarUtilizador");
    // The delete is refused with the open-till reason, and no user is removed.
    QCOMPARE(guiao.ultimo().texto, titulo("erro.operador_caixa_aberta"));
    QCOMPARE(bd.contar("utilizadores"), 4);

    selecionar(tabela(w, "tabelaUtilizadores"), "Carla");
    guiao.clicar(titulo("app.sim"));
    clicar(w, "btnEliminarUtilizador");
    // A user with no open till is removed, and the list is reread without that user.
    QCOMPARE(coluna(tabela(w, "tabelaUtilizadores"), 0), (QStringList{"Gustavo", "Rui", "Sofia"}));
}

void TesteTabelasWidget::eliminarLinhaQueJaNaoExiste_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("remocao");
    // The item rows cover both a hard delete and a row already marked as deleted.
    QTest::newRow("artigo apagado de vez") << "tabelaArtigos" << "Pudim" << 1 << "btnEliminarArtigo"
                                           << "DELETE FROM artigos WHERE id = 3";
    QTest::newRow("artigo já marcado como apagado") << "tabelaArtigos" << "Pudim" << 1 << "btnEliminarArtigo"
                                                    << "UPDATE artigos SET apagado = 1 WHERE id = 3";
    QTest::newRow("família") << "tabelaFamilias" << "Sobremesas" << 0 << "btnEliminarFamilia"
                             << "DELETE FROM familias WHERE id = 2";
    QTest::newRow("comentário") << "tabelaComentarios" << "sem gelo" << 0 << "btnEliminarComentario"
                                << "DELETE FROM comentarios WHERE descricao = 'sem gelo'";
    QTest::newRow("utilizador") << "tabelaUtilizadores" << "Rui" << 0 << "btnEliminarUtilizador"
                                << "DELETE FROM utilizadores WHERE id = 4";
}

// Another path (a catalogue pull, another terminal's editor) removed the row
// after the list was read: the delete has nothing left to do, says nothing
// more than its question, and the list is read again without the row.
void TesteTabelasWidget::eliminarLinhaQueJaNaoExiste()
{
    QFETCH(QString, tabela);
    QFETCH(QString, linha);
    QFETCH(int, col);
    QFETCH(QString, botao);
    QFETCH(QString, remocao);
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo'), ('sem sal')");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QTableWidget *lista = filho<QTableWidget>(w, tabela);
    const int antes = lista->rowCount();
    selecionar(lista, linha, col);
    // The row disappears after it has been selected but before Delete is clicked.
    bd.exec(remocao);
    guiao.clicar(titulo("app.sim"));
    filho<QPushButton>(w, botao)->click();

    // Only the Yes/No question appears (a Question icon): no error, no second message.
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Question);
    // The list is reread without the row, one shorter than before.
    QCOMPARE(lista->rowCount(), antes - 1);
    QVERIFY(!coluna(lista, col).contains(linha));
}

void TesteTabelasWidget::gravarLinhaQueJaNaoExiste_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("remocao");
    QTest::addColumn<QString>("esperado");
    // The expected texts show that each row's language applies to both the lead-in and the store's
    // reason.
    QTest::newRow("artigo") << "en" << "tabelaArtigos" << "Coca-Cola" << 1 << "btnEditarArtigo" << "campoDesignacao"
                            << "DELETE FROM artigos WHERE id = 2" << "The item was not saved.\n\nRecord not found.";
    QTest::newRow("família") << "nl" << "tabelaFamilias" << "Sobremesas" << 0 << "btnEditarFamilia" << "campoNome"
                             << "DELETE FROM familias WHERE id = 2" << "De categorie is niet opgeslagen.\n\nRecord niet gevonden.";
    QTest::newRow("comentário") << "pt" << "tabelaComentarios" << "sem gelo" << 0 << "btnEditarComentario"
                                << "campoDescricao" << "DELETE FROM comentarios"
                                << "O comentário não foi guardado.\n\nRegisto não encontrado.";
    QTest::newRow("utilizador") << "pt" << "tabelaUtilizadores" << "Rui" << 0 << "btnEditarUtilizador" << "campoNome"
                                << "DELETE FROM utilizadores WHERE id = 4"
                                << "O utilizador não foi guardado.\n\nRegisto não encontrado.";
}

// The row went away while its editor was open: Save fails, says so in the
// operator's language, and writes nothing back.
void TesteTabelasWidget::gravarLinhaQueJaNaoExiste()
{
    QFETCH(QString, lingua);
    QFETCH(QString, tabela);
    QFETCH(QString, linha);
    QFETCH(int, col);
    QFETCH(QString, botao);
    QFETCH(QString, campo);
    QFETCH(QString, remocao);
    QFETCH(QString, esperado);
    BdTeste bd;
    prepararLoja(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo')");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    selecionar(filho<QTableWidget>(w, tabela), linha, col);
    // A snapshot of every name in the four tables, taken before the editor opens.
    const QString antes = bd.valor("SELECT (SELECT group_concat(designacao) FROM artigos) || '/' || "
                                   "(SELECT group_concat(nome) FROM familias) || '/' || "
                                   "(SELECT group_concat(descricao) FROM comentarios) || '/' || "
                                   "(SELECT group_concat(nome) FROM utilizadores)").toString();
    guiao.seguinte(guardarCom([&](QDialog &d) {
        escrever(d, qPrintable(campo), "Fantasma");
        // The row is removed inside the editor callback, so it disappears after the editor opened
        // and before its save runs.
        bd.exec(remocao);
    }));
    filho<QPushButton>(w, botao)->click();

    // Two dialogs appear: the editor and the warning.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().texto, esperado);
    const QString depois = bd.valor("SELECT (SELECT group_concat(designacao) FROM artigos) || '/' || "
                                    "(SELECT group_concat(nome) FROM familias) || '/' || "
                                    "(SELECT group_concat(descricao) FROM comentarios) || '/' || "
                                    "(SELECT group_concat(nome) FROM utilizadores)").toString();
    QVERIFY2(!depois.contains("Fantasma"), qPrintable(depois));
    QVERIFY(depois != antes); // the row is gone, and nothing took its place
}

void TesteTabelasWidget::falhaVerdadeiraMantemOTexto_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("gatilho");
    QTest::addColumn<QString>("chaveTexto");
    QTest::newRow("artigo") << "tabelaArtigos" << "Pudim" << 1 << "btnEliminarArtigo" << "BEFORE UPDATE ON artigos"
                            << "gestao.erro_eliminar_artigo";
    QTest::newRow("família") << "tabelaFamilias" << "Sobremesas" << 0 << "btnEliminarFamilia"
                             << "BEFORE DELETE ON familias" << "gestao.erro_eliminar_familia";
    QTest::newRow("comentário") << "tabelaComentarios" << "sem gelo" << 0 << "btnEliminarComentario"
                                << "BEFORE DELETE ON comentarios" << "gestao.erro_eliminar_comentario";
}

// A delete the store refuses keeps its own text and its row.
void TesteTabelasWidget::falhaVerdadeiraMantemOTexto()
{
    QFETCH(QString, tabela);
    QFETCH(QString, linha);
    QFETCH(int, col);
    QFETCH(QString, botao);
    QFETCH(QString, gatilho);
    QFETCH(QString, chaveTexto);
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo')");
    // For items the trigger fires on UPDATE, since deleting an item sets apagado rather than
    // removing the row. For families and comments it fires on DELETE.
    bd.exec(QStringLiteral("CREATE TRIGGER recusar %1 BEGIN SELECT RAISE(ABORT, 'recusado'); END").arg(gatilho));
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QTableWidget *lista = filho<QTableWidget>(w, tabela);
    selecionar(lista, linha, col);
    guiao.clicar(titulo("app.sim"));
    filho<QPushButton>(w, botao)->click();

    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, titulo("comum.erro"));
    // The message is the action's own failure text, not the generic not-found one.
    QCOMPARE(guiao.ultimo().texto, t(chaveTexto));
    // The row stays in the list after the refusal.
    QVERIFY(coluna(lista, col).contains(linha));
}

void TesteTabelasWidget::editoresModaisSobreAJanela_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("linha"); // first column; "" for New
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("chaveTitulo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("campos"); // the fields the sheet boxes
    // Item editors are 620 wide, family and comment editors 360, and user editors 420.
    QTest::newRow("artigo novo") << "tabelaArtigos" << "" << "btnNovoArtigo" << "gestao.novo_artigo_titulo" << 620
                                 << "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox";
    QTest::newRow("artigo") << "tabelaArtigos" << "8" << "btnEditarArtigo" << "gestao.editar_artigo_titulo" << 620
                            << "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox";
    QTest::newRow("família nova") << "tabelaFamilias" << "" << "btnNovaFamilia" << "gestao.nova_familia_titulo" << 360
                                  << "QLineEdit";
    QTest::newRow("família") << "tabelaFamilias" << "Bebidas" << "btnEditarFamilia" << "gestao.editar_familia_titulo"
                             << 360 << "QLineEdit";
    QTest::newRow("comentário novo") << "tabelaComentarios" << "" << "btnNovoComentario"
                                     << "gestao.novo_comentario_titulo" << 360 << "QLineEdit";
    QTest::newRow("comentário") << "tabelaComentarios" << "sem gelo" << "btnEditarComentario"
                                << "gestao.editar_comentario_titulo" << 360 << "QLineEdit";
    QTest::newRow("utilizador novo") << "tabelaUtilizadores" << "" << "btnNovoUtilizador"
                                     << "gestao.novo_utilizador_titulo" << 420 << "QLineEdit, QComboBox";
    QTest::newRow("utilizador") << "tabelaUtilizadores" << "Rui" << "btnEditarUtilizador"
                                << "gestao.editar_utilizador_titulo" << 420 << "QLineEdit, QComboBox";
}

// Each editor is a dialog window of its own over the catalogue window, titled
// with what it creates or edits, at its minimum width, in the editors' sheet.
void TesteTabelasWidget::editoresModaisSobreAJanela()
{
    QFETCH(QString, tabela);
    QFETCH(QString, linha);
    QFETCH(QString, botao);
    QFETCH(QString, chaveTitulo);
    QFETCH(int, largura);
    QFETCH(QString, campos);
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo')");
    GuiaoDialogos guiao;
    TabelasWidget w(bd.db());
    abrirComo(w, Sofia);
    QString classe, tituloJanela, estilo;
    QStringList legendas;
    QObject *pai = nullptr;
    bool janela = false;
    int larguraMinima = 0;
    guiao.seguinte([&](QDialog &d) {
        // The standard pair, with the style's icons, in every editor.
        const auto *caixa = d.findChild<QDialogButtonBox *>();
        // A missing button box or button adds an empty string, so the comparison shows which one
        // is missing.
        for (auto tipo : {QDialogButtonBox::Save, QDialogButtonBox::Cancel})
            legendas << (caixa && caixa->button(tipo) ? caixa->button(tipo)->text() : QString());
        classe = QString::fromLatin1(d.metaObject()->className());
        pai = d.parent();
        janela = d.isWindow();
        tituloJanela = d.windowTitle();
        larguraMinima = d.minimumWidth();
        estilo = d.styleSheet();
        return int(QDialog::Rejected);
    });
    if (!linha.isEmpty())
        selecionar(filho<QTableWidget>(w, tabela), linha);
    filho<QPushButton>(w, botao)->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(classe, QStringLiteral("QDialog"));
    // The editor's parent is the catalogue window itself, and it is a window of its own rather
    // than embedded.
    QCOMPARE(pai, &w);
    QVERIFY(janela);
    QCOMPARE(tituloJanela, t(chaveTitulo));
    QCOMPARE(larguraMinima, largura);
    QCOMPARE(legendas, (QStringList{titulo("comum.guardar"), titulo("comum.cancelar")}));
    // The sheet starts with the page and label rules. The row's field types share one rule, and a
    // focus rule follows.
    QVERIFY2(estilo.startsWith("QDialog { background:#111827; }QLabel { color:#d1d5db; background:transparent; }"),
             qPrintable(estilo));
    QVERIFY2(estilo.contains(campos + " { background:#1f2937; border:1px solid #374151; border-radius:6px; "
                                      "color:#f3f4f6; padding:7px; font-size:14px; }"),
             qPrintable(estilo));
    QVERIFY2(estilo.contains(":focus { border-color:#f59e0b; }"), qPrintable(estilo));
}

// The window's own sizes: buttons, fields and rows as plain as the rest of
// the back office.
void TesteTabelasWidget::estilosDaJanela()
{
    BdTeste bd;
    prepararLoja(bd);
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    // The plain action buttons share one font size and padding. The New buttons are bold instead,
    // and the back button has its own padding.
    for (const char *nome : {"btnAtualizar", "btnEditarArtigo", "btnEliminarFamilia", "btnEditarComentario"})
        QVERIFY2(filho<QPushButton>(w, nome)->styleSheet().contains("font-size:13px; padding:7px 14px; min-height:0; }"),
                 nome);
    for (const char *nome : {"btnNovoArtigo", "btnNovaFamilia", "btnNovoComentario", "btnNovoUtilizador"})
        QVERIFY2(filho<QPushButton>(w, nome)->styleSheet().contains("font-weight:bold; padding:7px 14px; min-height:0; }"),
                 nome);
    QVERIFY(filho<QPushButton>(w, "btnVoltar")->styleSheet().contains("padding:6px 16px; min-height:0; }"));
    for (const char *nome : {"pesquisaArtigo", "filtroFamilia"})
        QVERIFY2(filho<QWidget>(w, nome)->styleSheet().contains("padding:6px 10px; font-size:13px;"), nome);
    // Rows as tall as the table's own default: nothing forces their height.
    QTableWidget referencia;
    QCOMPARE(tabela(w, "tabelaArtigos")->verticalHeader()->defaultSectionSize(),
             referencia.verticalHeader()->defaultSectionSize());
}

void TesteTabelasWidget::caixasPorMarcarVeemSe_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("caixa");
    QTest::newRow("artigo") << "btnNovoArtigo" << "caixaCompra";
    QTest::newRow("utilizador") << "btnNovoUtilizador" << "caixaGestor";
}

// Under the main window's sheet, which every screen inherits, an unticked
// box must still stand out from the editor's page.
void TesteTabelasWidget::caixasPorMarcarVeemSe()
{
    QFETCH(QString, botao);
    QFETCH(QString, caixa);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    QWidget janela;
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *w = new TabelasWidget(bd.db(), &janela);
    abrirComo(*w, Sofia);
    int contraste = 0;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return int(QDialog::Rejected);
        auto *box = filho<QCheckBox>(d, caixa);
        // The page colour is taken from the checkbox picture's top-right pixel, right of its text.
        // For every pixel in the leftmost 18 columns, the absolute differences of red, green and
        // blue from the page are summed, and the largest sum is kept. For example, channel
        // differences of 20, 15 and 10 give 45, which passes the threshold of 40.
        const QImage imagem = box->grab().toImage();
        const QColor pagina = imagem.pixelColor(imagem.width() - 1, 0);
        for (int y = 0; y < imagem.height(); ++y) {
            for (int x = 0; x < 18; ++x) { // the box, left of its text
                const QColor c = imagem.pixelColor(x, y);
                contraste = std::max(contraste, std::abs(c.red() - pagina.red()) + std::abs(c.green() - pagina.green())
                                                    + std::abs(c.blue() - pagina.blue()));
            }
        }
        return int(QDialog::Rejected);
    });
    clicar(*w, qPrintable(botao));
    QVERIFY2(contraste >= 40, qPrintable(QString::number(contraste)));
}

void TesteTabelasWidget::rodaSoMudaListaComFoco_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("lista");
    QTest::addColumn<bool>("comFoco");
    QTest::newRow("artigo: família sem foco") << "btnNovoArtigo" << "listaFamilia" << false;
    QTest::newRow("artigo: unidade sem foco") << "btnNovoArtigo" << "listaUnidade" << false;
    QTest::newRow("artigo: família com foco") << "btnNovoArtigo" << "listaFamilia" << true;
    QTest::newRow("utilizador: papel sem foco") << "btnNovoUtilizador" << "listaPapel" << false;
    QTest::newRow("utilizador: idioma sem foco") << "btnNovoUtilizador" << "listaIdioma" << false;
    QTest::newRow("utilizador: papel com foco") << "btnNovoUtilizador" << "listaPapel" << true;
}

// On an editor whose page scrolls, a wheel turned over a list on the way
// down scrolls the page: the list changes only when the operator chose it.
void TesteTabelasWidget::rodaSoMudaListaComFoco()
{
    QFETCH(QString, botao);
    QFETCH(QString, lista);
    QFETCH(bool, comFoco);
    BdTeste bd;
    prepararLoja(bd);
    GuiaoDialogos guiao;
    QWidget janela;
    auto *w = tabelasNaJanela(janela, bd.db());
    abrirComo(*w, Sofia);
    bool achada = false, focada = false;
    int rolagemMaxima = 0, rolagemAntes = 0, rolagemDepois = 0, antes = -1, depois = -1;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        auto *area = d.findChild<QScrollArea *>();
        auto *seletor = d.findChild<QComboBox *>(lista);
        achada = area && seletor && QTest::qWaitForWindowExposed(&d);
        if (!achada)
            return int(QDialog::Rejected);
        // A short screen: the page scrolls, the list halfway down it.
        d.resize(d.width(), 260);
        QCoreApplication::processEvents();
        area->verticalScrollBar()->setValue(0);
        // Scrolling to the top and then asking for the list with zero margins brings it into view,
        // with room left to scroll further down.
        area->ensureWidgetVisible(seletor, 0, 0);
        QCoreApplication::processEvents();
        if (comFoco) {
            // Focus is given only if the editor becomes the active window, and 'focada' records
            // whether it did.
            d.activateWindow();
            if (QTest::qWaitForWindowActive(&d))
                seletor->setFocus();
        }
        focada = seletor->hasFocus();
        rolagemMaxima = area->verticalScrollBar()->maximum();
        rolagemAntes = area->verticalScrollBar()->value();
        antes = seletor->currentIndex();
        // One wheel step, with the direction given by -1.
        RodaTeste::rodarSobre(seletor, -1);
        QCoreApplication::processEvents();
        depois = seletor->currentIndex();
        rolagemDepois = area->verticalScrollBar()->value();
        return int(QDialog::Rejected);
    });
    clicar(*w, qPrintable(botao));
    QVERIFY(achada);
    QCOMPARE(focada, comFoco);
    // The page must still be able to scroll down, otherwise the no-focus case could not show
    // scrolling.
    QVERIFY2(rolagemMaxima > rolagemAntes, qPrintable(QStringLiteral("%1 of %2").arg(rolagemAntes).arg(rolagemMaxima)));
    if (comFoco) {
        // With focus, the list moves to the next entry and the page stays put. Without focus, the
        // entry stays and the page scrolls.
        QCOMPARE(depois, antes + 1);
        QCOMPARE(rolagemDepois, rolagemAntes);
    } else {
        QCOMPARE(depois, antes);
        QVERIFY2(rolagemDepois > rolagemAntes, qPrintable(QStringLiteral("%1 -> %2").arg(rolagemAntes).arg(rolagemDepois)));
    }
}

namespace {
// The room a column takes when it fits its contents: its header or its
// widest shown cell.
int larguraDoConteudo(QTableWidget *tabela, int coluna)
{
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, so it is
    // called through the base pointer.
    const QAbstractItemView *vista = tabela;
    return std::max(tabela->horizontalHeader()->sectionSizeHint(coluna), vista->sizeHintForColumn(coluna));
}
} // namespace

void TesteTabelasWidget::colunaPrincipalLegivel_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<bool>("longos"); // dadosLongos() too
    QTest::addColumn<bool>("cabe");    // the columns fit side by side, the description at least its header
    QTest::addColumn<bool>("inteira"); // the descriptions are whole too
    const QSize pequeno(1024, 768);
    // Long code and family at 1024: everything fits, but the description cannot be whole.
    QTest::newRow("código e família longos, 1024") << "nl" << pequeno
        << "UPDATE artigos SET codigo = 'ABCDEFGHIJ-CODIGO-LONGO-0123456789' WHERE id = 1; "
           "UPDATE artigos SET designacao = 'Bife da vazia grelhado com batata frita, ovo e salada mista' WHERE id = 3; "
           "UPDATE familias SET nome = 'Pratos do dia com acompanhamentos variados da casa' WHERE id = 2"
        << false << true << false;
    QTest::newRow("curtos ocupam a largura, 1024") << "nl" << pequeno << "" << false << true << true;
    // 'corrido' is 150 characters without a blank ("ABCDEFGHIJ" 15 times). 'comEspacos' is a
    // 43-character phrase repeated 4 times (172 characters) and cut to 150.
    const QString corrido = QStringLiteral("ABCDEFGHIJ").repeated(15);
    const QString comEspacos = QStringLiteral("Pratos do dia com acompanhamentos variados ").repeated(4).left(150);
    // A description longer than its header, short beside the others.
    const QString codigoEFamilia = QStringLiteral("UPDATE artigos SET codigo = '%1' WHERE id = 1; "
                                                  "UPDATE familias SET nome = '%2' WHERE id = 2; "
                                                  "UPDATE artigos SET designacao = 'Sopa de legumes da casa' "
                                                  "WHERE id = 2")
                                       .arg(corrido, comEspacos);
    const QString tambemDesignacao = codigoEFamilia
        + QStringLiteral("; UPDATE artigos SET designacao = '%1' WHERE id = 3").arg(comEspacos);
    for (const char *idioma : {"pt", "en", "nl"}) {
        for (const QSize &tamanho : {pequeno, QSize(1920, 1080)}) {
            // With dadosLongos, the description is whole only at 1920.
            QTest::addRow("família e designação longas, %s %dx%d", idioma, tamanho.width(), tamanho.height())
                << idioma << tamanho << "" << true << true << (tamanho != pequeno);
            QTest::addRow("código e família de 150, %s %dx%d", idioma, tamanho.width(), tamanho.height())
                << idioma << tamanho << codigoEFamilia << false << true << true;
            QTest::addRow("código, família e designação de 150, %s %dx%d", idioma, tamanho.width(),
                          tamanho.height())
                << idioma << tamanho << tambemDesignacao << false << true << false;
        }
    }
}

namespace {
// The catalogue window filling a window of `tamanho` in `idioma`, on the
// tab of the list `nomeTabela`, shown to Sofia; nullptr when the list is
// missing.
QTableWidget *listaNoEcra(QWidget &janela, BdTeste &bd, const QString &idioma, const QSize &tamanho,
                          const QString &nomeTabela)
{
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    auto *w = tabelasNaJanela(janela, bd.db());
    w->atualizarPermissoes(Sofia);
    w->retraduzir();
    janela.resize(tamanho);
    auto *abas = w->findChild<QTabWidget *>();
    QTableWidget *t = filho<QTableWidget>(*w, nomeTabela);
    if (!abas || !t)
        return nullptr;
    // The tab holding the list is made current, so the list is laid out at its real width before
    // it is measured.
    abas->setCurrentWidget(t->parentWidget());
    janela.show();
    if (!QTest::qWaitForWindowExposed(&janela))
        return nullptr;
    QCoreApplication::processEvents();
    // A capture named from the table, the language and the size, such as
    // "tabelaArtigos_nl_1024x768".
    PainelTeste::capturar(janela, QStringLiteral("%1_%2_%3x%4")
                                      .arg(nomeTabela, idioma)
                                      .arg(tamanho.width()).arg(tamanho.height()));
    return t;
}

// Columns that stand partly or wholly outside the list's visible width.
QStringList colunasForaDaLista(QTableWidget *t)
{
    QStringList fora;
    const int largura = t->viewport()->width();
    for (int c = 0; c < t->columnCount(); ++c) {
        // A negative position means the column starts left of the visible area, scrolled out of
        // view.
        const int inicio = t->horizontalHeader()->sectionViewportPosition(c);
        if (inicio < 0 || inicio + t->columnWidth(c) > largura)
            fora << QStringLiteral("column %1 at %2 + %3, list %4").arg(c).arg(inicio).arg(t->columnWidth(c))
                        .arg(largura);
    }
    return fora;
}
} // namespace

// The items list stretches its description over the spare width: it takes
// what the others, fitted to their contents, leave, so every column stands
// inside the list and nothing scrolls sideways. When they cannot all fit, the
// widest give way first and no further than the description: a code or a
// family cut short is never narrower than the description beside it, and
// the description, cut short, is never narrower than a column cut beside
// it, nor below its header.
void TesteTabelasWidget::colunaPrincipalLegivel()
{
    QFETCH(QString, idioma);
    QFETCH(QSize, tamanho);
    QFETCH(QString, dados);
    QFETCH(bool, longos);
    QFETCH(bool, cabe);
    QFETCH(bool, inteira);
    const int principal = 1;
    BdTeste bd;
    prepararLoja(bd);
    if (longos)
        dadosLongos(bd);
    for (const QString &instrucao : dados.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        bd.exec(instrucao.trimmed());
    QWidget janela;
    QTableWidget *t = listaNoEcra(janela, bd, idioma, tamanho, "tabelaArtigos");
    QVERIFY(t);

    QHeaderView *cabecalho = t->horizontalHeader();
    if (cabe) {
        QVERIFY2(!t->horizontalScrollBar()->isVisible(),
                 qPrintable(QString::number(t->horizontalScrollBar()->maximum())));
        // The header's total length equals the viewport width, so the columns fill the list
        // exactly.
        QCOMPARE(cabecalho->length(), t->viewport()->width());
        const QStringList fora = colunasForaDaLista(t);
        QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral("; "))));
    }
    const int nome = t->columnWidth(principal);
    // The description counts as cut when it is narrower than its widest cell or its header.
    const bool nomeCortado = nome < larguraDoConteudo(t, principal);
    // The spare pixels of an even share go to the description.
    const int folga = t->columnCount();
    for (int c = 0; c < t->columnCount(); ++c) {
        if (c == principal)
            continue;
        const int largura = t->columnWidth(c);
        const QString onde = QStringLiteral("column %1: %2, contents %3, description %4")
                                 .arg(c).arg(largura).arg(larguraDoConteudo(t, c)).arg(nome);
        // Each other column is at least as wide as the smaller of its contents and the
        // description, with 'folga' (the column count) as tolerance. For example, with six
        // columns, contents of 120, a description of 300 and a width of 116: 116 + 6 >= 120
        // passes.
        QVERIFY2(largura + folga >= std::min(larguraDoConteudo(t, c), nome), qPrintable(onde));
        if (nomeCortado)
            QVERIFY2(largura <= std::max(nome, cabecalho->sectionSizeHint(c)), qPrintable(onde));
    }
    // The description is never narrower than its own header.
    QVERIFY2(nome >= cabecalho->sectionSizeHint(principal), qPrintable(QString::number(nome)));
    const QStringList cortados = LarguraEcra::cabecalhosCortados(cabecalho);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QStringLiteral("; "))));
    if (inteira)
        QVERIFY2(t->columnWidth(principal) >= larguraDoConteudo(t, principal),
                 qPrintable(QStringLiteral("%1 < %2").arg(t->columnWidth(principal))
                                .arg(larguraDoConteudo(t, principal))));
}

void TesteTabelasWidget::colunasAoLadoDoNome_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("longo");
    QTest::addColumn<int>("colunas");
    for (const char *idioma : {"pt", "en", "nl"}) {
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
            QTest::addRow("utilizadores, %s %dx%d", idioma, tamanho.width(), tamanho.height())
                << idioma << tamanho << "tabelaUtilizadores" << NOME_LONGO << 7;
            QTest::addRow("famílias, %s %dx%d", idioma, tamanho.width(), tamanho.height())
                << idioma << tamanho << "tabelaFamilias" << "Pratos do dia, petiscos tradicionais da casa" << 4;
        }
    }
}

// The users and families lists stretch the name over the spare width and
// leave the other columns as wide as a header makes them: with the longest
// records every column still stands inside the list with its header whole,
// the list does not scroll sideways, and the name has the most room.
void TesteTabelasWidget::colunasAoLadoDoNome()
{
    QFETCH(QString, idioma);
    QFETCH(QSize, tamanho);
    QFETCH(QString, tabela);
    QFETCH(QString, longo);
    QFETCH(int, colunas);
    BdTeste bd;
    prepararLoja(bd);
    dadosLongos(bd);
    QWidget janela;
    QTableWidget *t = listaNoEcra(janela, bd, idioma, tamanho, tabela);
    QVERIFY(t);
    QVERIFY(coluna(t, 0).contains(longo));
    QCOMPARE(t->columnCount(), colunas);

    QVERIFY2(!t->horizontalScrollBar()->isVisible(), qPrintable(QString::number(t->horizontalScrollBar()->maximum())));
    // The scroll bar has no range at all, not just a hidden one.
    QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(t->horizontalHeader()->length(), t->viewport()->width());
    const QStringList fora = colunasForaDaLista(t);
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral("; "))));
    const QStringList cortados = LarguraEcra::cabecalhosCortados(t->horizontalHeader());
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QStringLiteral("; "))));
    // Column 0, the name, is strictly wider than every other column.
    for (int c = 1; c < t->columnCount(); ++c)
        QVERIFY2(t->columnWidth(0) > t->columnWidth(c),
                 qPrintable(QStringLiteral("name %1, column %2 %3").arg(t->columnWidth(0)).arg(c).arg(t->columnWidth(c))));
    // The window's texts are checked for clipping as well.
    const QStringList textos = textosCortados(&janela, idioma);
    QVERIFY2(textos.isEmpty(), qPrintable(textos.join(QStringLiteral("; "))));
}

// The family filter's list is opened to pick one: each name in it whole.
// A name cut short reads differently once the list has room to spare.
void TesteTabelasWidget::filtroMostraFamiliasInteiras()
{
    BdTeste bd;
    const QString longo = QStringLiteral("Pratos do dia com acompanhamentos variados da casa");
    QWidget janela;
    QComboBox *filtro = filtroComFamilia(janela, bd, longo);
    QVERIFY(filtro);
    filtro->showPopup();
    QAbstractItemView *lista = filtro->view();
    QVERIFY(QTest::qWaitForWindowExposed(lista->window()));
    // The row's index is looked up by the family's text in the filter.
    const QModelIndex indice = lista->model()->index(filtro->findText(longo), 0);
    QVERIFY(indice.isValid());
    const QRect visivel = lista->visualRect(indice) & lista->viewport()->rect();
    // An entry off the list's screen would compare two empty pictures.
    QVERIFY2(!visivel.isEmpty(), qPrintable(QStringLiteral("entry at %1,%2, list %3x%4")
                                                .arg(lista->visualRect(indice).x()).arg(lista->visualRect(indice).y())
                                                .arg(lista->viewport()->width()).arg(lista->viewport()->height())));
    // The entry's visible part is grabbed, the popup is widened by 600 pixels, and it is grabbed
    // again. Equal pictures mean the text was already drawn in full.
    const QImage mostrado = lista->viewport()->grab(visivel).toImage();
    lista->window()->resize(lista->window()->width() + 600, lista->window()->height());
    QCoreApplication::processEvents();
    const QImage comFolga = lista->viewport()->grab(visivel).toImage();
    filtro->hidePopup();
    QVERIFY(mostrado == comFolga);
}

void TesteTabelasWidget::filtroEscolhidoAcabaEmReticencias_data()
{
    QTest::addColumn<QString>("familia");
    // Four rows: 60 and 150 characters, each with and without blanks.
    for (const int n : {60, 150})
        for (const bool espacos : {true, false})
            QTest::addRow("%d %s", n, espacos ? "words" : "unbroken") << LarguraEcra::textoLongo(n, espacos);
}

// A long family chosen in the filter is drawn as a plain box of that width
// draws its start followed by "…", not cut at the arrow.
void TesteTabelasWidget::filtroEscolhidoAcabaEmReticencias()
{
    QFETCH(QString, familia);
    BdTeste bd;
    QWidget janela;
    QComboBox *filtro = filtroComFamilia(janela, bd, familia);
    QVERIFY(filtro);
    filtro->setCurrentIndex(filtro->findText(familia));
    // Index 0 is "all families", so a positive index means the long family was chosen.
    QVERIFY(filtro->currentIndex() > 0);

    QStyleOptionComboBox opcao;
    opcao.initFrom(filtro);
    const QRect campo = filtro->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField,
                                                        filtro);
    // The text is elided to the edit field's width minus 2 and must end in an ellipsis.
    const QString encurtado = filtro->fontMetrics().elidedText(familia, Qt::ElideRight, campo.width() - 2);
    QVERIFY(encurtado.endsWith(QChar(0x2026)));
    // A plain combo box gets the same sheet, size and focus policy and holds only the elided text.
    // The two must grab to identical pictures.
    auto *simples = new QComboBox(filtro->parentWidget());
    simples->setStyleSheet(filtro->styleSheet());
    simples->addItem(encurtado);
    simples->setFixedSize(filtro->size());
    simples->setFocusPolicy(filtro->focusPolicy());
    simples->show();
    QCoreApplication::processEvents();
    QVERIFY(filtro->grab().toImage() == simples->grab().toImage());
}

void TesteTabelasWidget::editoresComTextosInteiros_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("linha"); // first column; "" for New
    QTest::addColumn<QString>("botao");
    for (const char *idioma : {"pt", "en", "nl"}) {
        QTest::addRow("artigo novo, %s", idioma) << idioma << "tabelaArtigos" << "" << "btnNovoArtigo";
        QTest::addRow("artigo longo, %s", idioma) << idioma << "tabelaArtigos" << "8" << "btnEditarArtigo";
        QTest::addRow("família longa, %s", idioma) << idioma << "tabelaFamilias"
                                                   << "Pratos do dia, petiscos tradicionais da casa" << "btnEditarFamilia";
        QTest::addRow("comentário novo, %s", idioma) << idioma << "tabelaComentarios" << "" << "btnNovoComentario";
        QTest::addRow("utilizador longo, %s", idioma) << idioma << "tabelaUtilizadores"
                                                      << NOME_LONGO
                                                      << "btnEditarUtilizador";
    }
}

// Every editor opens wide enough for its labels and buttons, in each
// language and with the longest records.
void TesteTabelasWidget::editoresComTextosInteiros()
{
    QFETCH(QString, idioma);
    QFETCH(QString, tabela);
    QFETCH(QString, linha);
    QFETCH(QString, botao);
    BdTeste bd;
    prepararLoja(bd);
    dadosLongos(bd);
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    GuiaoDialogos guiao;
    QWidget janela;
    auto *w = tabelasNaJanela(janela, bd.db());
    w->atualizarPermissoes(Sofia);
    w->retraduzir();
    bool aberto = false;
    QStringList cortados;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        aberto = QTest::qWaitForWindowExposed(&d);
        cortados = textosCortados(&d, d.windowTitle());
        return int(QDialog::Rejected);
    });
    if (!linha.isEmpty()) {
        auto *lista = filho<QTableWidget>(*w, tabela);
        QVERIFY(lista);
        selecionar(lista, linha);
        // Confirms that the selection actually landed on the requested row before Edit is clicked.
        QCOMPARE(lista->item(lista->currentRow(), 0)->text(), linha);
    }
    auto *b = filho<QPushButton>(*w, botao);
    QVERIFY(b);
    b->click();
    QVERIFY(aberto);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QStringLiteral("; "))));
}

void TesteTabelasWidget::retraduzParaOIdiomaDoOperador()
{
    BdTeste bd;
    prepararLoja(bd);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo')");
    TabelasWidget w(bd.db());
    w.atualizarTudo();
    // Operator 4's language is 'en', so retraduzir is expected to switch the window to English
    // even though the store's language was not changed.
    I18n::setOperador(bd.db(), Rui);
    w.atualizarPermissoes(Rui);
    w.retraduzir();

    auto *abas = w.findChild<QTabWidget *>();
    QStringList titulos;
    for (int i = 0; i < abas->count(); ++i)
        titulos << abas->tabText(i);
    // The users tab gets its title but stays hidden for this operator.
    QCOMPARE(titulos, (QStringList{"🍽  Items", "📁  Categories", "💬  Comments", "Users"}));
    QVERIFY(!abas->isTabVisible(3));
    QStringList botoes;
    for (const char *nome : {"btnVoltar", "btnAtualizar", "btnNovoArtigo", "btnEditarArtigo", "btnNovaFamilia",
                             "btnNovoComentario", "btnEliminarComentario", "btnNovoUtilizador"})
        botoes << filho<QPushButton>(w, nome)->text();
    QCOMPARE(botoes, (QStringList{"‹  Back", "↻  Refresh", "➕  New item", "✎  Edit", "➕  New category",
                                  "➕  New comment", "🗑  Delete", "➕  New user"}));
    auto cabecalhos = [&](const char *nome) {
        QStringList textos;
        QTableWidget *t = tabela(w, nome);
        for (int c = 0; c < t->columnCount(); ++c)
            textos << t->horizontalHeaderItem(c)->text();
        return textos;
    };
    QCOMPARE(cabecalhos("tabelaArtigos"), (QStringList{"Code", "Description", "Category", "Price", "VAT", "Status"}));
    QCOMPARE(cabecalhos("tabelaFamilias"), (QStringList{"Name", "Color", "Active", "Total"}));
    QCOMPARE(cabecalhos("tabelaComentarios"), QStringList{"Description"});
    QCOMPARE(cabecalhos("tabelaUtilizadores"),
             (QStringList{"Name", "Email", "PIN", "Role", "Manager", "Super User", "Status"}));
    QCOMPARE(filho<QComboBox>(w, "filtroFamilia")->itemText(0), QStringLiteral("All categories"));
    QCOMPARE(filho<QLineEdit>(w, "pesquisaArtigo")->placeholderText(), QStringLiteral("Search item..."));
    // Status texts in existing rows are translated as well, not just headers and buttons.
    QCOMPARE(tabela(w, "tabelaArtigos")->item(0, 5)->text(), QStringLiteral("Active"));
}

void TesteTabelasWidget::capturasDeEcra_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QSize>("tamanho");
    for (const char *idioma : {"pt", "en", "nl"}) {
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", idioma, tamanho.width(), tamanho.height()) << idioma << tamanho;
    }
}

// Pictures for a person to look at (VELMORANTE_CAPTURAS); the test only
// checks that every window and editor opens.
void TesteTabelasWidget::capturasDeEcra()
{
    QFETCH(QString, idioma);
    QFETCH(QSize, tamanho);
    BdTeste bd;
    prepararLoja(bd);
    dadosLongos(bd);
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('sem gelo'), ('bem passado'), ('sem sal')");
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    GuiaoDialogos guiao;
    QWidget janela;
    auto *tabelas = tabelasNaJanela(janela, bd.db());
    TabelasWidget &w = *tabelas;
    janela.resize(tamanho);
    w.atualizarPermissoes(Sofia);
    w.retraduzir();
    janela.show();
    // File names carry the language and size, for example "tabelas_en_1920x1080_artigos".
    const QString base = QStringLiteral("tabelas_%1_%2x%3_").arg(idioma).arg(tamanho.width()).arg(tamanho.height());
    auto *abas = w.findChild<QTabWidget *>();
    const QStringList nomes = {"artigos", "familias", "comentarios", "utilizadores"};
    // One capture per tab, with the tab made current first.
    for (int i = 0; i < abas->count(); ++i) {
        abas->setCurrentIndex(i);
        PainelTeste::capturar(w, base + nomes.at(i));
    }
    int editores = 0;
    const auto capturarEditor = [&](const QString &nome) {
        // Each editor's callback captures its own name by value and shares the counter by
        // reference, then rejects the editor so nothing is written.
        return [&, nome](QDialog &d) {
            ++editores;
            PainelTeste::capturar(d, base + nome);
            return int(QDialog::Rejected);
        };
    };
    guiao.seguinte(capturarEditor("editor_artigo"));
    clicar(w, "btnNovoArtigo");
    guiao.seguinte(capturarEditor("editor_familia"));
    clicar(w, "btnNovaFamilia");
    guiao.seguinte(capturarEditor("editor_comentario"));
    clicar(w, "btnNovoComentario");
    guiao.seguinte(capturarEditor("editor_utilizador"));
    clicar(w, "btnNovoUtilizador");
    guiao.seguinte(capturarEditor("editor_artigo_longo"));
    // Code '8' is item 3, whose description and price dadosLongos made long.
    selecionar(tabela(w, "tabelaArtigos"), QStringLiteral("8"));
    clicar(w, "btnEditarArtigo");
    guiao.seguinte(capturarEditor("editor_utilizador_longo"));
    selecionar(tabela(w, "tabelaUtilizadores"), NOME_LONGO);
    clicar(w, "btnEditarUtilizador");
    // All six editors opened, one for each queued callback.
    QCOMPARE(editores, 6);
}

QTEST_MAIN(TesteTabelasWidget)
#include "tst_TabelasWidget.moc"
